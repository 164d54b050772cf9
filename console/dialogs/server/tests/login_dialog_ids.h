// The login dialog's controls that the tests fill and press, one home for the test programs.
#pragma once

inline constexpr int kLoginUserEdit = 1090;
inline constexpr int kLoginPasswordEdit = 1092;
inline constexpr int kLoginSaveBox = 3361;
