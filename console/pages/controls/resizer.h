#pragma once

#include <map>

namespace ui {
class Window;
}

// The label aligner of the console's dialogs, run after their texts were translated: every
// label takes exactly the size of its text, and every field then starts 5 pixels right of the
// widest label's right edge, keeping its own right edge, top and height. Pairs are kept by
// label id; a label given twice keeps its first field. Lives for one alignment; UI thread.
class Resizer {
 public:
  static constexpr int kGap = 5;

  // `dialog` is not owned; null aligns nothing.
  explicit Resizer(ui::Window* dialog) : dialog_(dialog) {}
  virtual ~Resizer() = default;

  void AddPair(int labelId, int fieldId) { pairs_.emplace(labelId, fieldId); }
  void Apply();

 private:
  ui::Window* dialog_;
  std::map<int, int> pairs_;
};
