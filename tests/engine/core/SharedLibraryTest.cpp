/*
 * Opens a real shared library by name and binds entry points into typed function pointers, then
 * checks that failures throw SharedLibraryError with a message naming the library and the
 * function.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/SharedLibrary.h"

namespace {

TEST(SharedLibrary, BindsWhatTheLibraryHas) {
    engine::SharedLibrary math("libm.so.6");
    // Takes the signature from the declaration of cos, so the bound pointer can be called
    // directly.
    decltype(&::cos) cosine = nullptr;
    math.Bind(cosine, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(SharedLibrary, FailuresNameTheLibraryAndTheEntryPoint) {
    try {
        engine::SharedLibrary missing("libzavrel-no-such-library.so.1");
        FAIL() << "a missing library opened";
    } catch (const engine::SharedLibraryError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot load libzavrel-no-such-library.so.1"), std::string::npos)
            << e.what();
    }
    engine::SharedLibrary math("libm.so.6");
    void (*missing)() = nullptr;
    try {
        math.Bind(missing, "zavrel_no_such_function");
        FAIL() << "a missing entry point bound";
    } catch (const engine::SharedLibraryError& e) {
        EXPECT_NE(std::string(e.what()).find("libm.so.6 has no zavrel_no_such_function"), std::string::npos)
            << e.what();
    }
    // A failed Bind leaves the caller's pointer null.
    EXPECT_EQ(missing, nullptr);
}

} // namespace
