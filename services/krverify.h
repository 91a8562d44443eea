// The script integrity digest over the game's verified modules.
#pragma once

void krDoVerify();
