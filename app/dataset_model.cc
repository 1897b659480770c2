/*
 * Serves dataset rows to a Qt view as strings. Reload maps each field definition to a dataset
 * column and resets the model. fetchMore then reads up to 256 rows per call by moving the dataset
 * cursor forward and appends them to rows_.
 */
#include "app/dataset_model.h"

#include <iterator>

namespace qs::app {

namespace {

constexpr int kRowsPerFetch = 256;

}  // namespace

DataSetModel::DataSetModel(data::DataSet& dataset, std::span<const FieldDef> fields, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset), fields_(fields) {}

void DataSetModel::Reload() {
  beginResetModel();
  rows_.clear();
  columns_.clear();
  try {
    for (const FieldDef& field : fields_) {
      // FieldByName names a missing field in its error.
      const std::string& name = dataset_.FieldByName(field.FieldName).FieldName();
      std::size_t column = 0;
      while (dataset_.Fields(column).FieldName() != name) ++column;
      columns_.push_back(column);
    }
  } catch (...) {
    // Clearing columns_ makes canFetchMore false, and the reset is ended before the rethrow so the
    // view is not left inside one.
    columns_.clear();
    endResetModel();
    throw;
  }
  endResetModel();
  // Loads the first batch at once; the view asks for more as it scrolls.
  fetchMore({});
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return rows_[static_cast<std::size_t>(index.row())].value(index.column());
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Rows carry no header labels.
  if (orientation == Qt::Vertical) return {};
  return QString::fromUtf8(fields_[static_cast<std::size_t>(section)].DisplayLabel);
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !columns_.empty() && dataset_.Active() && !dataset_.Eof();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  std::vector<QStringList> batch;
  // For example, 600 rows arrive as 256, 256 and 88 over three calls; each row read also advances
  // the dataset, so this model never reads it again.
  while (!dataset_.Eof() && batch.size() < static_cast<std::size_t>(kRowsPerFetch)) {
    QStringList row;
    for (std::size_t column : columns_) row << QString::fromStdString(dataset_.Fields(column).AsString());
    batch.push_back(std::move(row));
    dataset_.Next();
  }
  if (batch.empty()) return;
  int first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
  std::move(batch.begin(), batch.end(), std::back_inserter(rows_));
  endInsertRows();
}

}  // namespace qs::app
