#pragma once
// Marks a preference class with the plain name its settings key is derived from. A preference
// class carries it as a static member of its own:
//
//     class RemotePref : public BasePref<RemotePref> {
//     public:
//         static constexpr Pref pref{"remote_pref"};
//         ...
//     };

namespace Tovren::Core::Pref {

struct Pref {
    const char* Name;
};

}  // namespace Tovren::Core::Pref
