#pragma once
// DataSource1: the grid's view of a dataset, through its persistent fields.
// A dataset is a forward-only stream, so rows are read on as the grid
// scrolls to them and only the rows reached are held.

#include <QAbstractTableModel>
#include <QStringList>
#include <span>
#include <vector>

#include "app/data_module.h"

namespace qs::app {

class DataSetModel : public QAbstractTableModel {
 public:
  DataSetModel(data::DataSet& dataset, std::span<const FieldDef> fields, QObject* parent = nullptr);

  // Shows the dataset from its current row on: after Open or Requery.
  // Throws Error when a field is missing from the dataset; the grid is then
  // empty.
  void Reload();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  data::DataSet& dataset_;
  std::span<const FieldDef> fields_;
  std::vector<std::size_t> columns_;  // dataset column of each field
  std::vector<QStringList> rows_;
};

}  // namespace qs::app
