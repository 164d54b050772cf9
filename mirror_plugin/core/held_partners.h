// Partners that a request goes on using after it left the partner lock: each is referenced while
// the holder lives, so that one removed meanwhile (by a partner's request, which takes the lock
// as a writer) stays a whole object until the request is done with it; the last reference ends
// it. One owner thread.
#pragma once

#include <vector>

namespace duplane {

class CHAPartnerNode;

class HeldPartners {
 public:
  HeldPartners() = default;
  ~HeldPartners();
  HeldPartners(const HeldPartners&) = delete;
  HeldPartners& operator=(const HeldPartners&) = delete;

  // Holds `partner` too (the caller holds the partner lock, or a reference of its own).
  void Add(CHAPartnerNode* partner);
  bool Holds(const CHAPartnerNode* partner) const;
  // Holds none any more and hands the caller the references it held, one of each partner.
  std::vector<CHAPartnerNode*> Release();
  const std::vector<CHAPartnerNode*>& partners() const { return partners_; }

 private:
  std::vector<CHAPartnerNode*> partners_;
};

}  // namespace duplane
