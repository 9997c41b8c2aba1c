#pragma once
// A shipped report template printed through the print dialog to PDF: report
// and export folders of their own with only that template in them, the report
// module pointing there with every right, the company row from PARAMETER,
// and no viewer opened for the finished file.

#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/TFrm_Drucken.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace kh::test {

class ShippedTemplatePrint
{
public:
    ShippedTemplatePrint(kh::db::Connection& db, const QString& templateFile)
        : reports(root.filePath(QStringLiteral("REPORTS")))
        , exports(root.filePath(QStringLiteral("EXPORT")))
        , m_firma(db, QStringLiteral("SELECT * FROM PARAMETER"))
        , m_firmaQuelle(m_firma)
    {
        QDir().mkpath(reports);
        QDir().mkpath(exports);
        copied = QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + templateFile,
                             reports + u'/' + templateFile);
        global.reportDirectory = [this] { return reports; };
        global.exportDirectory = [this] { return exports; };
        global.checkRight = [](int) { return true; };
        m_firma.Open();
        global.setFirmaSource(&m_firmaQuelle);
        m_openDocument = report::Report::openDocument();
        report::Report::openDocument() = [](const QString&) {};
    }
    ~ShippedTemplatePrint() { restore(); }
    ShippedTemplatePrint(const ShippedTemplatePrint&) = delete;
    ShippedTemplatePrint& operator=(const ShippedTemplatePrint&) = delete;

    // Clicks button of window owner and works the print dialog once it is up:
    // notes its templates, prints the first to PDF and closes it. Any other
    // modal window is noted in others and closed; after tries looks (20 ms
    // apart) without the dialog it gives up, and driven stays false.
    void print(QWidget* owner, QWidget* button, int tries)
    {
        int looked = 0;
        std::function<void()> drive = [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<TFrm_Drucken*>(modal);
            if (!dialog) {
                if (modal && modal != owner) {
                    others << QString::fromLatin1(modal->metaObject()->className()) + u' ' + modal->windowTitle();
                    modal->close();
                }
                if (++looked < tries)
                    QTimer::singleShot(20, drive);
                return;
            }
            dialog->ask = [this](const QString& text, std::uint8_t, std::uint8_t) {
                others << text;
                return std::int16_t(0);
            };
            // The offscreen platform may not activate a window opened inside another's event.
            if (dialog->LB_Formulare->count() == 0)
                dialog->FormActivate();
            for (int i = 0; i < dialog->LB_Formulare->count(); ++i)
                templates << dialog->LB_Formulare->item(i)->text();
            if (dialog->LB_Formulare->count() > 0)
                dialog->LB_Formulare->setCurrentRow(0);
            QTest::mouseClick(dialog->BB_PDF, Qt::LeftButton);
            driven = true;
            dialog->reject();
        };
        QTimer::singleShot(0, drive);
        QTest::mouseClick(button, Qt::LeftButton);
        restore();
    }

    // The text of the list printed (pdftotext -layout); empty, with a failure, when the tool does not finish.
    QString listText() const
    {
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), exports + QStringLiteral("/LISTE_.pdf"), QStringLiteral("-")});
        if (!tool.waitForFinished(30000)) {
            ADD_FAILURE() << "pdftotext did not finish";
            return {};
        }
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    QTemporaryDir root;
    const QString reports, exports;
    bool copied = false;   // the template is in reports
    TDMGLOBAL global;
    QStringList templates;   // the dialog's templates
    QStringList others;      // other windows and questions that came up
    bool driven = false;

private:
    // Opening documents back as it was; the company source gone.
    void restore()
    {
        if (m_restored)
            return;
        m_restored = true;
        report::Report::openDocument() = m_openDocument;
        global.setFirmaSource(nullptr);
    }

    kh::db::Query m_firma;
    report::DataSetSource m_firmaQuelle;
    std::function<void(const QString&)> m_openDocument;
    bool m_restored = false;
};

} // namespace kh::test
