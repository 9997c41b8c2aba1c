#pragma once
// DatabaseSearch: walks a dataset from its first record and stops where a
// field equals the search text (without regard to case) and the user does not
// want to go on ("weiter"). The window shows the walk through SearchProgress.

#include <QString>

namespace kh::db { class DataSet; }

namespace kh {

class SearchProgress
{
public:
    virtual ~SearchProgress() = default;
    virtual void start(const QString& caption) = 0;
    // Called for every record; answers true when the user cancelled.
    virtual bool step(int position, const QString& text) = 0;
    virtual void finish() = 0;
};

// Returns whether the walk stopped on a match (the dataset stays there).
bool DatabaseSearch(kh::db::DataSet& dataset, const QString& fieldName, const QString& text,
                    SearchProgress* progress = nullptr);

} // namespace kh
