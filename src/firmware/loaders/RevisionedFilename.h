#pragma once
// The firmware file names of the loads: for each family the newest file the local scan
// found ("-" when the family has none), the file a loader works on now (m_strpath), and
// the revision a name carries. Names have no folder: the file is Globals::m_FolderPath
// followed by the name. Opens no file and talks to nothing.

#include <QString>
#include <QtGlobal>

namespace RevisionedFilename {

inline QString m_strpath;   // the file being loaded or examined now
inline QString m_mstrPath;  // newest MCU file, plain or "a" variant
inline QString m_mbstrpath; // newest MCU file of the "b" variant
inline QString m_tstrpath;  // newest DSP boot file
inline QString m_dstrPath;  // newest DSP1 program file
inline QString m_astrPath;  // newest DSP2 program file
inline QString m_dtstrpath; // newest DSP data-table file
inline QString m_fstrpath;  // newest FPF file
inline QString m_uvstrPath; // the version-information file

inline const QString NoFile = QStringLiteral("-");

QString GetFileName();
// GetFileName cut before its first "."; a name without "." whole.
QString GetFileNameWithoutExtension();
// The revision in exact hundredths the name in m_strpath carries: the run of digits that
// follows the family prefix (hmcu0117a.hex gives 117); 0 when the name carries none or
// begins with a digit.
qint64 GetRevision();
// The same rule for any name.
qint64 RevisionOf(const QString& name);

} // namespace RevisionedFilename
