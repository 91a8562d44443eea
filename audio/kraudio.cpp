#include "audio/kraudio.h"

void krAudioInit() {}
void krAudioGC() {}
void krAudioSuspend() {}
void krAudioResume() {}
void krAudioTeardown() {}
