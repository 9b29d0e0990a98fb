// The main of tests that need an event loop and play to virtual outputs that capture what they
// get. A test binary that needs a number of outputs names it with TESSORA_TEST_OUTPUTS.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir captures;
    qputenv("TESSORA_AUDIO", ("capture:" + captures.path()).toUtf8());
#ifdef TESSORA_TEST_OUTPUTS
    qputenv("TESSORA_AUDIO_DEVICES", TESSORA_TEST_OUTPUTS);
#else
    qunsetenv("TESSORA_AUDIO_DEVICES");
#endif
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
