#pragma once
// The mixer's failures: a sound output that cannot be used (with the fixed texts of the output
// layer's result codes) and an internal consistency failure of a mixer channel.

#include "audio/AudioFileRead.h"
#include "audio/AudioOutput.h"

#include <QString>

#include <stdexcept>

namespace tessora {

// A sound output that cannot be listed, opened or used.
class EDirectXError : public EAudioError {
public:
    using EAudioError::EAudioError;
};

// The fixed text for an output-layer result code.
QString DirectXErrorText(AudioResult code);
// Raises EDirectXError unless the result is 0.
void CheckAudioResult(AudioResult code);

// An internal consistency failure of the mixer channel.
class EAssertionFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Raises EAssertionFailed with `text` and where it failed.
[[noreturn]] void FailMixerAssertion(const char* text, const char* file, int line);
#define MIXER_ASSERT_FAIL(text) ::tessora::FailMixerAssertion(text, __FILE_NAME__, __LINE__)

}  // namespace tessora
