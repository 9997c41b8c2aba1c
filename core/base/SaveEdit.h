#pragma once
// Putting a record into edit state while another user may hold it: the
// attempt is repeated up to 100 times with a short pause; the error of the
// last attempt is passed on.

#include <chrono>
#include <thread>

namespace kh {

template<class DataSetT>
void SaveEdit(DataSetT& table, int attempts = 100, std::chrono::milliseconds pause = std::chrono::milliseconds(20))
{
    for (int i = 1;; ++i) {
        try {
            table.Edit();
            return;
        } catch (...) {
            if (i >= attempts)
                throw;
        }
        std::this_thread::sleep_for(pause);
    }
}

} // namespace kh
