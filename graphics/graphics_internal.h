// SPDX-License-Identifier: GPL-2.0-or-later
// What the graphics module's source files share and its tests reach: helpers that
// are not part of the module's public interface.
#pragma once

// The smallest power of two not below value (1 for 0); 0 for a negative value or one
// above 2^30, which has no power of two in a signed 32-bit size.
int getNextPower2(int value);

// Non-zero from the end of initGraphics until disableGraphics.
int graphicsInitialized();
