// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_host.h"

namespace qms::test {

TestWorld::TestWorld(int width, int height) : host(width, height) {
    context = std::make_unique<win::Context>(host, windir.str());
    context->trace().setSink(nullptr);
    context->trace().captureTo(&traceText);
    scope = std::make_unique<win::ContextScope>(*context);
}

}  // namespace qms::test
