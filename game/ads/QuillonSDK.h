#pragma once
#include <atomic>

#include "game/ads/QuillonAndroid.h"

namespace QuillonNS {

// The one bridge object of the run.
class QuillonSDK : public QuillonAndroid {
public:
    // Safe from any thread. On the main thread it also gives a new engine its
    // own receiver object (see QuillonBase::RefreshCallbackManager).
    static QuillonSDK* GetInstance();
    static bool IsCreated();

private:
    friend class QuillonCallbackManager;
    QuillonSDK() = default;
    // The instance without any set-up; null before the first GetInstance.
    static QuillonSDK* Existing();

    static inline std::atomic<QuillonSDK*> Instance{nullptr};
};

} // namespace QuillonNS
