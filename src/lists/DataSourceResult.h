#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>

#include "lists/ListedResult.h"

namespace wendle::database {
class DataSource;
struct SoftwareLevel;
}  // namespace wendle::database

namespace wendle::lists {

// A result held in a data source, read field by field. The chosen level is asked for at
// every row; nullptr means "All". A table without a status (OLD FULL OUT) gives the status
// of each row through rowStatus instead of the STATUS field. Once the data source is gone
// (its window closed), the result reads as empty and refuses moves.
class DataSourceResult : public ListedResult {
public:
    using ChosenLevel = std::function<const database::SoftwareLevel*()>;
    using RowStatus = std::function<QString()>;

    DataSourceResult(database::DataSource& source, ChosenLevel chosenLevel,
                     RowStatus rowStatus = {});

    bool atEnd() const override;
    void moveFirst() override;
    void moveNext() override;
    QString patchNumber() const override;
    ListRow row() const override;
    QString levelCaption() const override;
    // The fields read of each row: the patch number alone, or (wholeRows) every field that
    // row() reads for the level chosen now.
    QStringList fieldsRead(bool wholeRows) const;

private:
    database::DataSource& source() const;

    QPointer<database::DataSource> m_source;
    ChosenLevel m_chosenLevel;
    RowStatus m_rowStatus;
};

}  // namespace wendle::lists
