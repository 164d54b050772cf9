#pragma once

#include "platform/ui/wizard/property_page.h"

// The console's base of every wizard and property page: a page of the window library made from
// its dialog template, whose activation, Next, Back and Finish are the library's (the page may
// be left to its neighbour). Once its window exists it hands itself to the console sheet it
// lives in. User-interface thread.
class CLVPropertyPage : public ui::PropertyPage {
 public:
  // `captionId` names a caption resource; the console's pages pass 0 and set their title.
  explicit CLVPropertyPage(int templateId, int captionId = 0);

  int GetCaptionId() const { return captionId_; }

 protected:
  bool OnInitDialog() override;

 private:
  int captionId_;
};
