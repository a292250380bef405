// File times in the MS-DOS form that zip archives carry.
//
// A zip entry's date is local wall-clock time packed into two 16-bit words
// (APPNOTE.TXT 4.4.6): the date word (years since 1980 << 9 | month << 5 |
// day) and the time word (hour << 11 | minute << 5 | seconds / 2). The
// archive code keeps them as one 32-bit value, date word high, as Windows'
// FileTimeToDosDateTime / DosDateTimeToFileTime pair produces them.
//
// Local time is the system's: the TZ variable and the zone database on POSIX
// systems, the time zone setting on Windows (where TZ plays no part). Either
// way the zone's rules for a date decide whether daylight saving applies to
// it; on Windows the zone's present rule, applied to the date's year.
//
// Windows keeps a creation time that can be set; Linux keeps none, so there
// only the modification time is ever restored.
#ifndef SEALKIT_PLATFORM_FILE_TIMES_H
#define SEALKIT_PLATFORM_FILE_TIMES_H

#include <cstdint>
#include <ctime>

namespace platform {

// The DOS date and time of |t| taken as local time. Returns 0, as an
// unconvertible time leaves a DOS date on Windows, when the local year lies
// outside 1980..2107, the range the 7-bit year field can hold.
uint32_t LocalDosDateTime(time_t t);

// The DOS date and time of the last modification of the file at |path| (a
// narrow path; on Windows in the ANSI code page), in local time, reached
// through symbolic links. Returns 0 when the file cannot be found or its
// time does not fit (see LocalDosDateTime).
uint32_t FileDosDateTime(const char* path);

// The moment that |dos| denotes when read as local time; daylight saving is
// decided by the time zone's rules for that date. Returns false when a field
// is out of range (month 0 or over 12, day 0 or past the month's end, hour
// over 23, minute over 59, seconds field over 29): such a date names no
// moment, and normalising it would invent one (Windows' conversion fails on
// it too). Also false when the C library cannot represent the result.
bool DosDateTimeToTime(uint32_t dos, time_t* out);

// Sets the modification time of the open file |fd| to |t| and keeps its
// access time. Returns false when the file system refuses. On Windows the
// descriptor's file must be open for writing.
bool SetModificationTime(int fd, time_t t);

// Sets the creation time of the open file |fd| to |t| where the system keeps
// one that a program can set (Windows, SetFileTime; the descriptor's file
// open for writing). Returns false when the file system refuses. Linux keeps
// no such time: there the call does nothing and returns true.
bool SetCreationTime(int fd, time_t t);

}  // namespace platform

#endif
