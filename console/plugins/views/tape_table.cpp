#include "console/plugins/views/tape_table.h"

#include <vector>

#include "foundation/text/text_lists.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/parameters.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr int kColumnCount = 7;
constexpr std::size_t kMinimumFields = 5;
constexpr const char* kHeaderKeys[kColumnCount] = {
    "IDS_VT_PROP_SLOT_TYPE",  "IDS_VT_PROP_BARCODE",       "IDS_VT_PROP_TAPE_TYPE",
    "IDS_VT_PROP_SIZE_TOTAL", "IDS_VT_PROP_SIZE_USED",     "IDS_VT_PROP_DEDUPLICATION",
    "IDS_VT_PROP_DEDUP_RATIO"};
constexpr const char* kHeaderTexts[kColumnCount] = {"Slot Type",  "Barcode",      "Tape Type",
                                                    "Size Total", "Size Used",    "Dedulication",
                                                    "Dedup Ratio"};
constexpr const char* kGridHead =
    "<Grid Margin = '5,0,0,0' VerticalAlignment='Center'>  <Grid.ColumnDefinitions>"
    "    <ColumnDefinition Width='110'/>    <ColumnDefinition Width='110'/>"
    "    <ColumnDefinition Width='110'/>    <ColumnDefinition Width='110'/>"
    "    <ColumnDefinition Width='110'/>    <ColumnDefinition Width='110'/>"
    "    <ColumnDefinition />  </Grid.ColumnDefinitions><Grid.RowDefinitions>";
constexpr const char* kRowDefinition = "<RowDefinition />";
constexpr const char* kDeletedTape = "--- Tape File deleted or moved. ---";

std::string Cell(const std::string& placement, const char* font, const char* colour,
                 const std::string& text) {
  std::string cell = "<Border ";
  cell.append(placement)
      .append("><TextBlock Margin = '0,0,30,0' FontSize='12' TextAlignment='Left' FontFamily='")
      .append(font)
      .append("' Foreground='")
      .append(colour)
      .append("' Text=\"")
      .append(ui::markup::EscapeText(text))
      .append("\"/></Border>");
  return cell;
}

std::string Placement(int column, int row) {
  std::string placement = "Grid.Column='";
  placement.append(std::to_string(column)).append("' Grid.Row='").append(std::to_string(row)).append("'");
  return placement;
}

std::string DataCell(int column, int row, const std::string& text) {
  return Cell(Placement(column, row), "Segoe UI", "#646464", text);
}

std::string FieldOr(const std::vector<std::string>& fields, std::size_t index, const char* absent) {
  return index < fields.size() ? fields[index] : std::string(absent);
}

}  // namespace

std::string RunGroupDisplayFunction(const std::string& name, const IParameters* device,
                                    const ILanguageDataProvider* provider) {
  if (!EqualsIgnoringCase(name, "display_tapes") || device == nullptr) return {};
  const std::string tapes = device->GetParameter("tapesinfo");
  if (tapes.empty()) return {};
  std::vector<std::string> entries;
  SplitString(tapes, entries, ";");
  if (entries.empty()) return {};

  std::string rows = kRowDefinition;
  std::string cells;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::vector<std::string> fields;
    SplitString(entries[i], fields, ",");
    if (fields.size() < kMinimumFields) continue;
    rows += kRowDefinition;
    const int row = static_cast<int>(i) + 1;
    const std::string slotType = provider != nullptr ? provider->GetText(fields[0]) : fields[0];
    cells += DataCell(0, row, slotType);
    cells += DataCell(1, row, fields[1]);
    if (fields[2] == "-") {
      std::string spanned = "Grid.Column='2' Grid.ColumnSpan='5' Grid.Row='";
      spanned.append(std::to_string(row)).append("'");
      cells += Cell(spanned, "Segoe UI", "#646464", kDeletedTape);
      continue;
    }
    const std::string values[] = {fields[2], fields[4], fields[3], FieldOr(fields, 5, "No"),
                                  FieldOr(fields, 6, "N/A")};
    for (int column = 2; column < kColumnCount; ++column) {
      cells += DataCell(column, row, values[column - 2]);
    }
  }

  std::string markup = kGridHead;
  markup.append(rows).append("</Grid.RowDefinitions>");
  for (int column = 0; column < kColumnCount; ++column) {
    const std::string header =
        provider != nullptr ? provider->GetText(kHeaderKeys[column]) : std::string(kHeaderTexts[column]);
    markup += Cell(Placement(column, 0), "Arial", "#000000", header);
  }
  markup.append(cells).append("</Grid>");
  return markup;
}
