#pragma once
// Records the boxes shown while it lives and answers every question with No.

#include "core/testsupport/RecordingPrompts.h"

namespace kh::test {

class DecliningPrompts : public RecordingPrompts
{
public:
    DecliningPrompts() : RecordingPrompts(PromptNo) {}
};

} // namespace kh::test
