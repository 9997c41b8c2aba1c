#include "core/ui/DBGrid.h"

#include "core/ui/BetragDelegate.h"
#include "core/ui/UiServices.h"

#include "core/db/DataSetModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

namespace kh {

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Amounts and decimal numbers are edited as the clerk sees them; the
    // standard editors opened money cells empty and rounded numbers to two
    // decimals on leaving.
    setItemDelegate(new BetragDelegate(this));
}

void DBGrid::setModel(QAbstractItemModel* model)
{
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!model)
        return;
    // Queued: the header learns its new sections after the model's signal.
    const auto fit = [this] { QMetaObject::invokeMethod(this, &DBGrid::fitColumnTitles, Qt::QueuedConnection); };
    connect(model, &QAbstractItemModel::modelReset, this, fit);
    connect(model, &QAbstractItemModel::headerDataChanged, this, fit);
    connect(model, &QAbstractItemModel::columnsInserted, this, fit);
    connect(model, &QAbstractItemModel::layoutChanged, this, fit);
    fitColumnTitles();
    if (auto* rows = qobject_cast<kh::db::DataSetModel*>(model)) {
        followNewRecord(rows);
        if (!rows->hasPostFailureHandler())
            rows->setPostFailureHandler([](const std::exception& error) { reportTaggedError(QString(), error); });
    }
}

void DBGrid::followNewRecord(kh::db::DataSetModel* rows)
{
    // A record being inserted becomes the grid's current row (queued: it
    // comes into view while the dataset's handlers still run).
    connect(rows, &kh::db::DataSetModel::newRecordShown, this, [this, rows](int) {
        QMetaObject::invokeMethod(this, [this, rows] {
            const int row = rows->newRecordRow();
            if (model() != rows || row < 0 || currentIndex().row() == row)
                return;
            setCurrentIndex(rows->index(row, std::max(currentIndex().column(), 0)));
        }, Qt::QueuedConnection);
    });
    // Leaving the new record's row posts the record, or drops it when
    // nothing was typed into it; a record that cannot be posted keeps the
    // cursor on its row.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, rows](const QModelIndex& now, const QModelIndex& before) {
                if (!before.isValid() || before.row() != rows->newRecordRow() || (now.isValid() && now.row() == before.row()))
                    return;
                kh::db::DataSet& ds = rows->dataSet();
                if (ds.State() != kh::db::DataSetState::Insert)
                    return;
                const int column = std::max(before.column(), 0);
                bool posted = false;
                runTagged(QString(), [&] {
                    try {
                        if (ds.Modified())
                            ds.Post();
                        else
                            ds.Cancel();
                        posted = true;
                    } catch (const kh::db::Abort&) {
                    }
                });
                if (!posted)
                    QMetaObject::invokeMethod(this, [this, rows, column] {
                        const int row = rows->newRecordRow();
                        if (model() == rows && row >= 0)
                            setCurrentIndex(rows->index(row, column));
                    }, Qt::QueuedConnection);
            });
}

void DBGrid::fitColumnTitles()
{
    QAbstractItemModel* m = model();
    QHeaderView* header = horizontalHeader();
    if (!m || header->isHidden())
        return;
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)
                       + (header->isSortIndicatorShown() ? header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) : 0);
    for (int c = 0; c < m->columnCount(); ++c) {
        // Hidden columns, also those hidden by a width of 0, stay as they are.
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
            continue;
        QFont font = header->font();
        const QVariant f = m->headerData(c, Qt::Horizontal, Qt::FontRole);
        if (f.canConvert<QFont>())
            font = f.value<QFont>();
        const QFontMetrics fm(font);
        int need = 0;
        for (const QString& line : m->headerData(c, Qt::Horizontal).toString().split(u'\n'))
            need = std::max(need, fm.horizontalAdvance(line));
        need += margin;
        if (header->sectionSize(c) < need)
            header->resizeSection(c, need);
    }
}

bool DBGrid::isLeaveKey(const QKeyEvent* event, bool* forward)
{
    if (!event->modifiers().testFlag(Qt::ControlModifier))
        return false;
    const bool back = event->key() == Qt::Key_Backtab
                      || (event->key() == Qt::Key_Tab && event->modifiers().testFlag(Qt::ShiftModifier));
    if (!back && event->key() != Qt::Key_Tab)
        return false;
    if (forward)
        *forward = !back;
    return true;
}

bool DBGrid::leaveView(QTableView* view, bool forward)
{
    QWidget* w = view;
    // The focus chain is a ring; one round at most.
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == view)
            return false;
        if (view->isAncestorOf(w) || w->window() != view->window())
            continue;
        // A control that hands its focus on (a page control to its hidden
        // tab bar) takes it only when the one it hands it to can.
        QWidget* target = w;
        while (target->focusProxy())
            target = target->focusProxy();
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisible()
            && target->isEnabled() && target->isVisible()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    bool forward = true;
    if (isLeaveKey(event, &forward)) {
        leaveGrid(forward);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

namespace {

// Watches the view: the keys reach it from its cell editors too, which pass
// what they do not use on to their parents.
class LeaveKeys : public QObject
{
public:
    explicit LeaveKeys(QTableView* view)
        : QObject(view)
        , m_view(view)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        bool forward = true;
        if (event->type() != QEvent::KeyPress || !DBGrid::isLeaveKey(static_cast<QKeyEvent*>(event), &forward))
            return false;
        DBGrid::leaveView(m_view, forward);
        event->accept();
        return true;
    }

private:
    QTableView* m_view;
};

} // namespace

void letFocusLeaveByKey(QTableView* view)
{
    if (!view || qobject_cast<DBGrid*>(view))
        return;
    view->installEventFilter(new LeaveKeys(view));
}

} // namespace kh
