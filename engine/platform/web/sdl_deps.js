// What SDL's audio calls from its own JavaScript, which emcc cannot see in
// C code: starting the sound at the first tap, and its callback. (Emscripten's
// own SDL port asks for the same.)
mergeInto(LibraryManager.library, {
  zavrel_sdl_audio_deps__deps: ["$autoResumeAudioContext", "$dynCall"],
  zavrel_sdl_audio_deps: function () {},
});
