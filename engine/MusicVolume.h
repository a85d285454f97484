#pragma once

// Scripts give music volume on a 0 to 100 scale; the player takes an
// attenuation in hundredths of a decibel (0 full, -10000 silent). The way in
// goes through a fast float approximation of log10; the way back inverts that
// very function, so every volume 0..100 reads back as it was set.

// Volume 0..100 -> hundredths of a decibel in [-10000, 0].
int musicVolumeToHundredthsDb(int volume);

// Hundredths of a decibel -> volume 0..100: the loudest volume whose
// attenuation is not above the given one.
int hundredthsDbToMusicVolume(int hundredthsDb);

// The linear gain applied to samples for an attenuation.
float hundredthsDbToGain(int hundredthsDb);
