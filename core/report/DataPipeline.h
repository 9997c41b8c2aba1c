#pragma once
// Data for reports. A DataSource is a dataset as the engine sees it: a cursor
// with first/next/eof and field values by name. A Pipeline gives a source a
// user name (the name templates use), a visibility and a range: all records
// from first to last, or only the record the source stands on. The engine
// reads pipelines only, so it depends on no database code; adapters bind
// the datasets of the database layer.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace kh::report {

class DataSource
{
public:
    virtual ~DataSource() = default;
    // Moves to the first record; false when there is none.
    virtual bool first() = 0;
    // Moves on; false when the end is passed.
    virtual bool next() = 0;
    virtual bool eof() const = 0;
    virtual QStringList fieldNames() const = 0;
    // The value of a field of the current record (names without regard to
    // case); an invalid QVariant for unknown fields.
    virtual QVariant value(const QString& field) const = 0;
};

// Rows held in memory: the value row of the report globals, tests, callers
// that collect their own lines.
class MemoryDataSource : public DataSource
{
public:
    MemoryDataSource() = default;
    MemoryDataSource(QStringList fields, QList<QVariantList> rows);

    void setData(QStringList fields, QList<QVariantList> rows);
    void appendRow(const QVariantList& row);
    int rowCount() const { return int(m_rows.size()); }
    // Positions without reading (what a grid's selection does to a dataset).
    void setCurrentRow(int row) { m_pos = row; }
    int currentRow() const { return m_pos; }

    bool first() override;
    bool next() override;
    bool eof() const override;
    QStringList fieldNames() const override { return m_fields; }
    QVariant value(const QString& field) const override;

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    int m_pos = 0;
};

enum class PipelineRange { AllRecords, CurrentRecord };

class Pipeline
{
public:
    explicit Pipeline(QString userName = {}) : m_userName(std::move(userName)) {}

    const QString& userName() const { return m_userName; }
    void setUserName(const QString& name) { m_userName = name; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    PipelineRange range() const { return m_range; }
    void setRange(PipelineRange range) { m_range = range; }

    // The source is not owned: it belongs to the window or data module that
    // bound it and must outlive the printing.
    DataSource* source() const { return m_source; }
    void setSource(DataSource* source) { m_source = source; }
    // For sources made for one print only (value rows, adapters).
    void setOwnedSource(std::shared_ptr<DataSource> source)
    {
        m_owned = std::move(source);
        m_source = m_owned.get();
    }
    bool isBound() const { return m_source != nullptr; }

    // Every record of the range, each as field -> value (keys upper case),
    // read in one pass. The current-record range leaves the source where it
    // stands.
    QList<QVariantMap> records() const;

private:
    QString m_userName;
    bool m_visible = true;
    PipelineRange m_range = PipelineRange::AllRecords;
    DataSource* m_source = nullptr;
    std::shared_ptr<DataSource> m_owned;
};

// The pipelines a report can reach, found by user name without regard to case.
class PipelineSet
{
public:
    void add(Pipeline* pipeline) { m_pipelines.append(pipeline); }
    void remove(Pipeline* pipeline) { m_pipelines.removeAll(pipeline); }
    // The visible, bound pipeline of that user name; nullptr when none.
    Pipeline* find(const QString& userName) const;
    const QList<Pipeline*>& all() const { return m_pipelines; }

private:
    QList<Pipeline*> m_pipelines;
};

// Snapshot of the current record of a source, keys upper case.
QVariantMap snapshotRecord(const DataSource& source);

} // namespace kh::report
