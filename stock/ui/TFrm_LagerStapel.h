#pragma once
// "Stapelerfassung": stock receipts and issues typed into a stock batch, the
// stock articles of the current row's article below.

#include "stock/ui/BatchEntryForm.h"

namespace kh::db { class DataSet; }

namespace kh {

class PickListDelegate;

class TFrm_LagerStapel : public BatchEntryForm
{
    Q_OBJECT
public:
    TFrm_LagerStapel(TDMLAGERST& module, QWidget* parent = nullptr);
    ~TFrm_LagerStapel() override;

    // The master-data main articles the article column is looked up in.
    kh::db::DataSet* Hauptartikel = nullptr;
    // F4 in the article column: the main-article search with the lots of
    // Tb_HAPartie; true when an article (and maybe a lot) was chosen, the
    // main articles standing on it.
    std::function<bool(const QString& preset, bool& lotChosen)> SucheHauptArtikel;
    // "Positionsinformationen" of the current row.
    std::function<void(kh::db::DataSet& row)> ZeigeBelegPosInfo;
    std::function<bool()> vkOption25;
    // Purchase option 13: the "VK-Preis" column is shown.
    std::function<bool()> ekOption13;

    void FormActivate() override;
    // The "Art" column's pick list: the names of the position kinds, given
    // as the "name=value" lines of the system list.
    void setPosArten(const QStringList& nameValueLines);

    DBGrid* DBG_Artikel = nullptr;
    PickListDelegate* ArtPickList = nullptr;

protected:
    bool ColExit(int column) override;
    QString ColHint(int column) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_vkPreisBound = false;
};

} // namespace kh
