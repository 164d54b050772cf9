/*
 * Builds the parameter object for a creation on two or three nodes and predicts the target names
 * that come out of it. Everything is first gathered as a flat list of name and value pairs: the
 * two-node values, then the third node's, then the settings common to the creation, then the
 * caller's changes. Only the finished list is turned into a bag, and the image children are
 * appended to that bag afterwards. Nodes are numbered from 1 throughout, while the vectors behind
 * them start at 0.
 */
#include "automation/core/server/tests/mirrored_creation_bag.h"

#include <algorithm>

#include "automation/core/server/tests/script_checks.h"
#include "tests/support/loopback_block.h"

namespace lumivanex::testing {

// A number outside `folders` and an empty entry both fall back to the default, so with no folders
// given node 2 gets D:\n2, a backslash followed by the letter n and the number.
std::string CreationNodes::FolderOf(size_t n) const {
  if (n >= 1 && n <= folders.size() && !folders[n - 1].empty()) return folders[n - 1];
  return "D:\\n" + std::to_string(n);
}

// For node 2 the result ends in "-disk-ha2", which has to stay equal to the alias the bag gives
// that node.
std::string MirroredCreationTarget(size_t n) {
  return "iqn.2026-12.local.lumivane:" + test_support::LoopbackBlock::Address(n) + "-disk-ha" + std::to_string(n);
}

com::Ptr<IDispatch> MirroredCreationBag(const CreationNodes& nodes, const Pairs& changes,
                                        const std::map<size_t, const char*>& images) {
  const size_t count = nodes.count();
  // A number past the last node gives an empty text instead of reading beyond the vector. 0 must
  // not be passed, since n - 1 would wrap around.
  const auto password = [&](size_t n) { return n <= count ? nodes.passwords[n - 1] : std::string(); };
  Pairs pairs = {
      {"secondNodeHostName", test_support::LoopbackBlock::Address(2)},
      {"secondNodePortNumber", "3261"},
      {"secondNodePartnerUserName", "root"},
      {"secondNodePartnerPassword", password(2)},
      {"secondNodeImagePath", nodes.FolderOf(2)},
      {"secondNodeImageName", "disk"},
      {"firstNodeTargetName", ""},
      {"firstNodeTargetAlias", "disk-ha1"},
      {"secondNodeTargetName", ""},
      {"secondNodeTargetAlias", "disk-ha2"},
      {"TargetAlias", "disk"},
      {"firstNodeAutoSynchEnabled", "1"},
      {"secondNodeAutoSynchEnabled", "0"},
      {"firstNodeALUAOptimized", "0"},
      {"secondNodeALUAOptimized", "1"},
      {"firstNodeSyncInterface", "#p2=" + test_support::LoopbackBlock::Address(2) + ":3260"},
      {"firstNodeHBInterface", "#p2=" + test_support::LoopbackBlock::Address(2) + ":3260"},
      {"secondNodeSyncInterface", "#p1=" + test_support::LoopbackBlock::Address(1) + ":3260"},
      {"secondNodeHBInterface", "#p1=" + test_support::LoopbackBlock::Address(1) + ":3260"},
      {"syncSessionCount", "1"},
      {"firstNodeAuthChapType", "1"},
      {"firstNodeAuthChapLogin", "n1user"},
      {"firstNodeAuthChapPassword", "n1-secret-0001"},
      {"firstNodeAuthMChapName", ""},
      {"firstNodeAuthMChapSecret", ""},
      {"secondNodeAuthChapType", "2"},
      {"secondNodeAuthChapLogin", "n2user"},
      {"secondNodeAuthChapPassword", "n2-secret-0002"},
      {"secondNodeAuthMChapName", "n2target"},
      {"secondNodeAuthMChapSecret", "n2-mutual-0002"},
  };
  // The pairs above describe two nodes that name only each other as partners. A third node brings
  // its own keys and must also be added to the channels of the first two, so those four values are
  // replaced where they stand.
  if (count == 3) {
    const Pairs third = {
        {"thirdNodeHostName", test_support::LoopbackBlock::Address(3)},
        {"thirdNodePortNumber", "3261"},
        {"thirdNodePartnerUserName", "root"},
        {"thirdNodePartnerPassword", password(3)},
        {"thirdNodeImagePath", nodes.FolderOf(3)},
        {"thirdNodeImageName", "disk"},
        {"thirdNodeTargetName", ""},
        {"thirdNodeTargetAlias", "disk-ha3"},
        {"thirdNodeAutoSynchEnabled", "1"},
        {"thirdNodeALUAOptimized", "1"},
        {"thirdNodeSyncInterface", "#p1=" + test_support::LoopbackBlock::Address(1) + ":3260;#p2=" + test_support::LoopbackBlock::Address(2) + ":3260"},
        {"thirdNodeHBInterface", "#p1=" + test_support::LoopbackBlock::Address(1) + ":3260;#p2=" + test_support::LoopbackBlock::Address(2) + ":3260"},
        {"thirdNodeAuthChapType", "0"},
        {"thirdNodeAuthChapLogin", ""},
        {"thirdNodeAuthChapPassword", ""},
        {"thirdNodeAuthMChapName", ""},
        {"thirdNodeAuthMChapSecret", ""},
    };
    pairs.insert(pairs.end(), third.begin(), third.end());
    for (auto& [name, value] : pairs) {
      if (name == "firstNodeSyncInterface") value = "#p2=" + test_support::LoopbackBlock::Address(2) + ":3260;#p3=" + test_support::LoopbackBlock::Address(3) + ":3260";
      if (name == "firstNodeHBInterface") value = "#p2=" + test_support::LoopbackBlock::Address(2) + ":3260;#p3=" + test_support::LoopbackBlock::Address(3) + ":3260";
      if (name == "secondNodeSyncInterface") value = "#p1=" + test_support::LoopbackBlock::Address(1) + ":3260;#p3=" + test_support::LoopbackBlock::Address(3) + ":3260";
      if (name == "secondNodeHBInterface") value = "#p1=" + test_support::LoopbackBlock::Address(1) + ":3260;#p3=" + test_support::LoopbackBlock::Address(3) + ":3260";
    }
  }
  pairs.insert(pairs.end(), {{"CacheMode", "none"},
                             {"CacheSizeMB", "0"},
                             {"InitializationMethod", ""},
                             {"PoolName", "pool1"},
                             {"SMISHidden", "0"}});
  // Erasing before appending keeps one entry per name, so the last of several changes to a key
  // wins and a changed key moves to the end of the list. A name not yet in the list is simply
  // added.
  for (const auto& [name, value] : changes) {
    std::erase_if(pairs, [&](const auto& pair) { return pair.first == name; });
    if (value != "\x7f") pairs.emplace_back(name, value);
  }
  com::Ptr<IDispatch> bag = Bag(pairs);
  com::testing::LateBoundCaller caller(bag.get());
  for (size_t n = 1; n <= count; ++n) {
    static const char* const kChildren[] = {"firstNodeCreateFile", "secondNodeCreateFile", "thirdNodeCreateFile"};
    // No entry in `images` means the default, for instance D:\n2\disk.img, and a given text is
    // used as the whole path. The default comes from `nodes`, so changing "secondNodeImagePath"
    // through `changes` does not move the image.
    const auto given = images.find(n);
    if (given != images.end() && given->second == nullptr) continue;
    const std::string image = given != images.end() ? given->second : nodes.FolderOf(n) + "\\disk.img";
    com::Variant child;
    EXPECT_EQ(caller.Method("AppendParams", {com::Variant::Text(kChildren[n - 1])}, &child), S_OK);
    // The expectation above does not stop the function, so a result that is no object has to be
    // skipped before its pointer is used.
    if (child->vt != VT_DISPATCH) continue;
    com::testing::LateBoundCaller file(child->pdispVal);
    file.Method("AppendParam", {com::Variant::Text("Size"), com::Variant::Text(nodes.image_mib)});
    file.Method("AppendParam", {com::Variant::Text("Vorlanset"), com::Variant::Text(image)});
  }
  return bag;
}

}  // namespace lumivanex::testing
