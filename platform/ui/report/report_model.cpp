/*
 * Presents the report control's row tree to Qt as an item model. Each index carries a pointer to
 * its ReportRow, and later calls turn that pointer back into the row through RowOf instead of
 * searching for it. Rows, columns and cell looks are read from the owning control on demand, so
 * the model keeps no copy of them. Because indexes hold bare pointers, the row tree has to be
 * replaced inside Reset.
 */
#include <QColor>
#include <QFont>
#include <QPixmap>

#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"
#include "platform/ui/report/report_native.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {
constexpr int kIconSize = 16;

Qt::Alignment AlignmentOf(ReportAlign align) {
  switch (align) {
    case ReportAlign::kCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case ReportAlign::kRight: return Qt::AlignRight | Qt::AlignVCenter;
    case ReportAlign::kLeft: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

// Relies on position being the row's place among its siblings, the same number index() takes. The
// const_cast only lets the pointer be stored; RowOf hands it back as const.
QModelIndex ReportModel::IndexOf(const ReportRow& row, int column) const {
  return createIndex(row.position, column, const_cast<ReportRow*>(&row));
}

void ReportModel::Reset(const std::function<void()>& change) {
  beginResetModel();
  // The rows have to be swapped between the begin and end calls: these make the view forget
  // indexes whose pointers would otherwise lead to destroyed rows.
  change();
  endResetModel();
}

void ReportModel::RefreshAll() {
  // The view repaints what it shows; the layout of rows is unchanged.
  emit layoutChanged();
}

QModelIndex ReportModel::index(int row, int column, const QModelIndex& parent) const {
  const auto& rows = parent.isValid() ? RowOf(parent)->children : owner_.top_rows();
  // With 3 rows, row 3 or row -1 gives an invalid index rather than a read outside the vector.
  if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column >= owner_.GetColumnCount()) return {};
  return createIndex(row, column, rows[static_cast<size_t>(row)].get());
}

QModelIndex ReportModel::parent(const QModelIndex& child) const {
  const ReportRow* row = child.isValid() ? RowOf(child) : nullptr;
  if (row == nullptr || row->parent == nullptr) return {};
  // Column 0, to agree with rowCount, which reports children under that column alone.
  return IndexOf(*row->parent, 0);
}

int ReportModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(owner_.top_rows().size());
  if (parent.column() != 0) return 0;
  return static_cast<int>(RowOf(parent)->children.size());
}

int ReportModel::columnCount(const QModelIndex&) const { return owner_.GetColumnCount(); }

QVariant ReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const ReportRow& row = *RowOf(index);
  const int column = index.column();
  // Answered before the group row check, so that group rows get their height too.
  if (role == Qt::SizeHintRole) {
    const int height = owner_.RowHeightOf(row);
    // A width of -1 sets the height alone; an empty value leaves the size to the delegate.
    return height > 0 ? QVariant(QSize(-1, height)) : QVariant();
  }
  // AddGroupRows leaves a group row's record unset, so such rows must return before row.record is
  // read below.
  if (row.IsGroupRow()) {
    if (role == Qt::DisplayRole && column == 0) return QString::fromStdString(row.group_caption);
    return {};
  }
  const ReportColumn* info = owner_.GetColumn(column);
  const ReportRecordItem* item = row.record->GetItem(info->item_index);
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(owner_.LookOf(row, column).text);
    case Qt::FontRole: {
      if (!owner_.LookOf(row, column).bold) return {};
      QFont font;
      font.setBold(true);
      return font;
    }
    case Qt::ForegroundRole:
      return native::ToQColor(owner_.LookOf(row, column).text_color);
    case Qt::BackgroundRole:
      return native::ToQColor(owner_.LookOf(row, column).background);
    case Qt::TextAlignmentRole:
      return static_cast<int>(AlignmentOf(info->align));
    case Qt::CheckStateRole:
      // An empty value means no check box at all, while Qt::Unchecked would draw an empty one.
      if (item == nullptr || !item->has_check_box) return {};
      return item->checked ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
      const ImageManager* images = owner_.image_manager();
      if (item == nullptr || item->icon == 0 || images == nullptr || !images->Contains(item->icon)) return {};
      return QPixmap::fromImage(native::PixelsOf(images->Get(item->icon, kIconSize)));
    }
    default:
      return {};
  }
}

bool ReportModel::setData(const QModelIndex& index, const QVariant&, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole) return false;
  // The value passed in is ignored: the control flips the state it holds itself.
  owner_.ToggleCheck(*RowOf(index), index.column());
  return true;
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const ReportColumn* column = owner_.GetColumn(section);
  if (orientation != Qt::Horizontal || column == nullptr) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(column->caption);
  if (role == Qt::TextAlignmentRole) return static_cast<int>(AlignmentOf(column->align));
  return {};
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const ReportRow& row = *RowOf(index);
  if (!row.IsGroupRow()) {
    if (!row.record->selectable) flags &= ~Qt::ItemIsSelectable;
    const ReportRecordItem* item = row.record->GetItem(owner_.GetColumn(index.column())->item_index);
    // An inactive box loses only this flag; data() still returns its state, so it stays visible.
    if (item != nullptr && item->has_check_box && !item->check_box_inactive) flags |= Qt::ItemIsUserCheckable;
  }
  return flags;
}

}  // namespace ui
