#pragma once
// One step of a document entry window: errors reach the user under the
// window's tag, a refusal by the rules (Abort) ends the step quietly.

#include "core/db/DataSet.h"
#include "core/ui/UiServices.h"

#include <QString>

namespace kh {

template<class F>
void schritt(const QString& tag, F&& fn)
{
    runTagged(tag, [&] {
        try {
            fn();
        } catch (const kh::db::Abort&) {
        }
    });
}

} // namespace kh
