// The calculator's texts and the shape of its menu, as the C++ tests and the
// stdio yardstick expect them: plain literals, so that a unit compiled with
// -fexec-charset=CP949 gets them in code page 949 and any other in UTF-8.
// Written out from what the user must see, never taken from the program's
// own table; texts.py holds the same for the Python tests.
#pragma once

namespace expected {

inline constexpr int distance_item = 1;
inline constexpr int bush_item = 2;
inline constexpr int quit_item = 3;

inline constexpr char menu[] = "\n1:발견거리\n2:수풀위장력\n3=끝내기\n유형선택:";
inline constexpr char sight_prompt[] = "본인시야:";
inline constexpr char camouflage_prompt[] = "상대위장:";
inline constexpr char distance_label[] = "발견거리=";
inline constexpr char bush_label[] = "수풀하나당 위장력 ";

} // namespace expected
