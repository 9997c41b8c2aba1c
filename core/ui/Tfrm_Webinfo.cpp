/*
 * Shows a fixed page of numbered links and a news page loaded from the product site. A click in
 * the first page is turned into a number, mapped to an address by webinfoLinkZiel and handed to
 * WWWClient. Choosing the second tab starts an asynchronous request in PC1Change; its finished
 * handler fills WB_Neuheiten or reports the error, then emits neuheitenGeladen. Both site
 * addresses are fixed at construction.
 */
#include "core/ui/Tfrm_Webinfo.h"

#include "core/app/ErrorTags.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/MakerContact.h"
#include "core/ui/UiServices.h"

#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kh {

namespace {

// Index of the news tab in PC1. It depends on the order of the addTab calls in the constructor,
// where "Information" is 0 and "Neuheiten" is 1.
constexpr int SeiteNeuheiten = 1;

// A page of several megabytes is no news page.
constexpr qint64 MaxNeuheitenBytes = 4 * 1024 * 1024;

// Each href is only a number, the index into the table of webinfoLinkZiel. Adding or reordering
// links means changing both places together.
const char* const Information =
    "<p>Besuchen Sie unsere <a href=\"0\">Homepage</a>.</p>"
    "<p>Aktualisierungen finden Sie im geschützten Kundenbereich: <a href=\"1\">hier</a>.</p>"
    "<p>Einen <a href=\"2\">DEMO-Mandanten</a> gibt es als ZIP-Datei: entpacken Sie ihn in ein eigenes "
    "Verzeichnis und legen Sie ihn als neuen Mandanten an.</p>"
    "<p>Anwender einer älteren Datenbankversion benötigen das <a href=\"3\">Konvertierungsprogramm</a>; "
    "kopieren Sie es in das Programmverzeichnis.</p>"
    "<p>Informationen über uns finden Sie <a href=\"4\">hier</a>.</p>"
    "<p><a href=\"5\">ReportBuilder - Dokument</a><br><a href=\"6\">ReportBuilder - Hilfe</a><br>"
    "<a href=\"7\">RAP - Hilfe</a><br><a href=\"8\">KISTENHOF - Hilfe</a></p>";

} // namespace

// Turns a link number into an address. Link 0 has an empty path and gives the product site itself,
// link 2 appends the path of DEMODATEN.zip, and link 4 is the null entry that stands for the
// maker's site. Numbers such as -1 or 9 give an empty string.
QString webinfoLinkZiel(int link, const QString& produktSeite, const QString& herstellerSeite)
{
    static const char* const pfade[] = {"",
                                        "/downloads/kistenhof",
                                        "/downloads/kistenhof/demo/DEMODATEN.zip",
                                        "/downloads/kistenhof/ads/KONVERTIERUNG.ZIP",
                                        nullptr,
                                        "/downloads/kistenhof/help/RB_KURS.ZIP",
                                        "/downloads/kistenhof/help/RBUILDER.HLP",
                                        "/downloads/kistenhof/help/RAP.HLP",
                                        "/downloads/kistenhof/help/KISTENHOF2000.chm"};
    if (link < 0 || link >= int(std::size(pfade)))
        return QString();
    if (!pfade[link])
        return herstellerSeite;
    return produktSeite + QString::fromLatin1(pfade[link]);
}

QString webinfoNeuheiten(const QString& produktSeite)
{
    return produktSeite + QStringLiteral("/Versionsinfo.html");
}

Tfrm_Webinfo::Tfrm_Webinfo(QWidget* parent)
    : Tfrm_Webinfo(makerContact().produktWeb, makerContact().web, parent)
{
}

Tfrm_Webinfo::Tfrm_Webinfo(const QString& produktSeite, const QString& herstellerSeite, QWidget* parent)
    : QDialog(parent)
    , m_produkt(produktSeite)
    , m_hersteller(herstellerSeite)
{
    setObjectName(QStringLiteral("frm_Webinfo"));
    setWindowTitle(QStringLiteral("KISTENHOF2000 Setup"));
    resize(620, 480);

    auto* layout = new QVBoxLayout(this);
    auto* kopf = new QLabel(QStringLiteral("<b>KISTENHOF 2000</b><br>Warenwirtschaft für den Obst und "
                                           "Gemüsegrosshandel"),
                            this);
    kopf->setObjectName(QStringLiteral("lblHeader"));
    lblClose = new QLabel(QStringLiteral("Schließen"), this);
    lblClose->setObjectName(QStringLiteral("lblClose"));
    lblClose->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the mouse release is caught in eventFilter.
    lblClose->installEventFilter(this);
    auto* oben = new QHBoxLayout;
    oben->addWidget(kopf, 1);
    oben->addWidget(lblClose, 0, Qt::AlignTop);
    layout->addLayout(oben);

    PC1 = new QTabWidget(this);
    PC1->setObjectName(QStringLiteral("PC1"));
    TX_Information = new QTextBrowser(PC1);
    TX_Information->setObjectName(QStringLiteral("TX_Information"));
    // Otherwise the browser would try to load "0" or "1" as a document of its own; with this off
    // it only emits anchorClicked.
    TX_Information->setOpenLinks(false);
    TX_Information->setHtml(QString::fromUtf8(Information));
    WB_Neuheiten = new QTextBrowser(PC1);
    WB_Neuheiten->setObjectName(QStringLiteral("WB_Neuheiten"));
    // The page comes from the network: what it links to opens outside.
    WB_Neuheiten->setOpenLinks(false);
    PC1->addTab(TX_Information, QStringLiteral("Information"));
    PC1->addTab(WB_Neuheiten, QStringLiteral("Neuheiten"));
    layout->addWidget(PC1, 1);

    m_netz = new QNetworkAccessManager(this);
    connect(TX_Information, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        bool ok = false;
        const int link = url.toString().toInt(&ok);
        // An href that is not a number is ignored.
        if (ok)
            LinkLabelLinkClick(link);
    });
    // Relative links are resolved against the base address set after loading: "neu.html" on a page
    // at /Versionsinfo.html leads to /neu.html on the same site.
    connect(WB_Neuheiten, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { WWWClient(this, WB_Neuheiten->document()->baseUrl().resolved(url).toString()); });
    connect(PC1, &QTabWidget::currentChanged, this, [this](int page) { PC1Change(page); });
}

// Each activation of the window loads its help context again, provided a handler is installed. The
// event itself still goes on to QDialog.
bool Tfrm_Webinfo::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && uiServices().loadHelpContext)
        uiServices().loadHelpContext(this);
    return QDialog::event(event);
}

void Tfrm_Webinfo::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through close() here, the same way as the "Schließen" label, and does not reach
    // QDialog's own Escape handling.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Tfrm_Webinfo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblClose && event->type() == QEvent::MouseButtonRelease) {
        lblCloseClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_Webinfo::lblCloseClick()
{
    close();
}

void Tfrm_Webinfo::LinkLabelLinkClick(int link)
{
    runTagged(QStringLiteral("WEBI(2)"), [&] {
        // A page that cannot be opened says so itself.
        WWWClient(this, webinfoLinkZiel(link, m_produkt, m_hersteller));
    });
}

// Each switch to the news tab sends a new request; the page is not kept from an earlier visit.
void Tfrm_Webinfo::PC1Change(int page)
{
    if (page != SeiteNeuheiten)
        return;
    runTagged(QStringLiteral("WEBI(3)"), [&] {
        const QUrl url(webinfoNeuheiten(m_produkt));
        QNetworkRequest request(url);
        // Redirects are followed, but not from https to http. The transfer timeout below is in
        // milliseconds, so 15 seconds.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(15000);
        QNetworkReply* reply = m_netz->get(request);
        // Counts the bytes while they arrive and stops beyond 4194304. abort makes the reply
        // finish with an error, so an oversized page takes the error branch below and is never
        // shown.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > MaxNeuheitenBytes)
                reply->abort();
        });
        // This runs later from the event loop, outside the surrounding runTagged, and therefore
        // adds the tag to its message itself. With this as context, the handler is dropped when
        // the dialog is destroyed first.
        connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
            // The reply is still emitting its signal here, so it is deleted only after control
            // returns to the event loop.
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                reportError(QStringLiteral("WEBI(3)") + reply->errorString());
            } else {
                // Pictures and style sheets of the page are not fetched: the text is the news.
                WB_Neuheiten->setSource(QUrl());
                WB_Neuheiten->setHtml(QString::fromUtf8(reply->readAll()));
                WB_Neuheiten->document()->setBaseUrl(url);
            }
            // Sent after success and failure alike. After a failure WB_Neuheiten keeps its
            // previous content.
            emit neuheitenGeladen();
        });
    });
}

} // namespace kh
