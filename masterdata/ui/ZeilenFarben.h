#pragma once
// Row colours of the list and price grids: the current row silver, the other
// rows white, the focused cell black with white text, selected cells yellow.
// A mixin, so that a grid's own delegate (editors, read-only columns) keeps
// its behaviour and gets the colours on top.

#include "core/ui/BetragDelegate.h"

#include <QPainter>
#include <QTableView>

namespace kh {

template<class Basis = BetragDelegate>
class MitZeilenFarben : public Basis
{
public:
    using Basis::Basis;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        this->initStyleOption(&o, index);
        auto* view = qobject_cast<const QTableView*>(o.widget);
        const bool aktuell = view && view->currentIndex().row() == index.row();
        const bool fokus = view && view->currentIndex() == index && view->hasFocus();
        const bool markiert = o.state & QStyle::State_Selected;
        QColor grund = aktuell ? QColor(Qt::lightGray) : QColor(Qt::white);
        QColor schrift = Qt::black;
        if (fokus) {
            grund = Qt::black;
            schrift = Qt::white;
        } else if (markiert) {
            grund = Qt::yellow;
        }
        painter->fillRect(o.rect, grund);
        o.state &= ~QStyle::State_Selected;
        o.backgroundBrush = grund;
        o.palette.setColor(QPalette::Text, schrift);
        Basis::paint(painter, o, index);
    }
};

} // namespace kh
