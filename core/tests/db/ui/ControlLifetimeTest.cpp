// Windows hold their dataset as a member and their binders, grids and
// navigators as children, which QWidget's destructor deletes after the
// members are gone. The controls outlive their dataset without touching it:
// whatever reaches them afterwards does nothing.

#include "core/db/DataSetModel.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <optional>

using namespace kh::db;

namespace {

// A window written the usual way, with the member kept optional so that a
// test can let it go ahead of the rest.
class Window : public QWidget
{
public:
    explicit Window(Connection& db) : table(std::in_place, db, "KUNDE")
    {
        table->setIndexFieldNames("K_NR");
        table->Open();
        edit = new QLineEdit(this);
        binder = new kh::DataBinder(*table, this);
        binder->bind(edit, "K_NAME");
        grid = new kh::DBGrid(this);
        model = new DataSetModel(*table, grid);
        grid->setModel(model);
        navigator = new kh::DBNavigator(this);
        navigator->setDataSet(&*table);
    }
    std::optional<Table> table;
    QLineEdit* edit;
    kh::DataBinder* binder;
    kh::DBGrid* grid;
    DataSetModel* model;
    kh::DBNavigator* navigator;
};

class ControlLifetimeTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().exec(QString("CREATE TABLE KUNDE (K_NR %1, K_NAME %2)")
                      .arg(TypeMap::columnType(engine(), "INTEGER", 0), TypeMap::columnType(engine(), "CHAR", 20)));
        db().exec("INSERT INTO KUNDE (K_NR, K_NAME) VALUES (1, 'Anton')");
        db().exec("INSERT INTO KUNDE (K_NR, K_NAME) VALUES (2, 'Berta')");
    }
};

TEST_P(ControlLifetimeTest, AWindowGoesWholeWithItsDataSetBeforeItsControls)
{
    auto window = std::make_unique<Window>(db());
    ASSERT_EQ(window->edit->text(), "Anton");
    window.reset();
    Table check(db(), "KUNDE");
    check.Open();
    EXPECT_EQ(check.RecordCount(), 2);
}

TEST_P(ControlLifetimeTest, ControlsWhoseDataSetIsGoneDoNothing)
{
    Window window(db());
    const QModelIndex cell = window.model->index(1, 1);
    ASSERT_EQ(window.model->data(cell).toString().trimmed(), "Berta");
    window.table.reset();

    EXPECT_EQ(window.navigator->dataSet(), nullptr);
    window.navigator->click(kh::DBNavigator::Next);

    EXPECT_FALSE(window.model->data(cell).isValid());
    EXPECT_FALSE(window.model->headerData(1, Qt::Horizontal).isValid());
    EXPECT_EQ(window.model->flags(cell), Qt::NoItemFlags);
    EXPECT_FALSE(window.model->setData(cell, "Zora"));
    EXPECT_FALSE(window.model->canFetchMore({}));
    window.model->sort(1);

    int failures = 0;
    QObject::connect(window.binder, &kh::DataBinder::writeFailed, [&failures] { ++failures; });
    window.edit->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "Z");
    QCoreApplication::sendEvent(window.edit, &key);
    window.binder->refresh();
    EXPECT_EQ(failures, 0);

    Table check(db(), "KUNDE");
    check.setIndexFieldNames("K_NR");
    check.Open();
    EXPECT_EQ(check.FieldByName("K_NAME").asString().trimmed(), "Anton");
}

TEST_P(ControlLifetimeTest, ControlsThatGoFirstLeaveTheirDataSet)
{
    Window window(db());
    window.show();
    QApplication::setActiveWindow(&window);
    window.edit->setFocus();
    ASSERT_TRUE(window.edit->hasFocus());
    // the edit loses the focus in QWidget's destructor, a QLineEdit no more
    delete window.edit;
    delete window.binder;
    delete window.navigator;
    delete window.grid;
    window.table->Next();
    window.table->Edit();
    window.table->FieldByName("K_NAME").setValue("Bruno");
    window.table->Post();
    window.table->Close();
    window.table->Open();
    window.table->Last();
    EXPECT_EQ(window.table->FieldByName("K_NAME").asString().trimmed(), "Bruno");
}

KH_INSTANTIATE_DB_TEST(ControlLifetimeTest);

} // namespace
