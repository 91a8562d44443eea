// Audio device lifecycle.
#pragma once

void krAudioInit();
void krAudioGC();
void krAudioSuspend();
void krAudioResume();
void krAudioTeardown();
