#pragma once

// Scripts give music volume on a 0 to 100 scale; the player takes an
// attenuation in hundredths of a decibel (0 full, -10000 silent). Both ways go
// through fast float approximations of log10 and 2^x, so a value does not
// always come back as it went in (50 does, 75 comes back as 73).

// Volume 0..100 -> hundredths of a decibel in [-10000, 0].
int musicVolumeToHundredthsDb(int volume);

// Hundredths of a decibel -> volume 0..100.
int hundredthsDbToMusicVolume(int hundredthsDb);

// The linear gain applied to samples for an attenuation.
float hundredthsDbToGain(int hundredthsDb);
