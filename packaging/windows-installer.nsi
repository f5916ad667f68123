; The Windows installer: per user, with no administrator rights, into
; %LOCALAPPDATA%\Programs\Palette Viewer, so that genew beside the program is
; the user's to fill. It adds a Start menu entry, "Open with" for .bmp in the
; user's own classes, an entry in Apps & features and an uninstaller, which
; takes back all of that and the samples it put in genew, never a picture
; the user added there. /S installs and uninstalls silently.
;
; scripts/package-windows.sh compiles it with makensis, defining VERSION,
; STAGE (the folder that the zip holds), SAMPLES (a file of the sample
; names, one "!insertmacro SAMPLE name" line each) and OUTPUT.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define APPLICATION "Palette Viewer"
!define PROGRAM "palette-viewer.exe"
!define PROGID "PaletteViewer.Bitmap"
!define CLASSES "Software\Classes"
!define APPLICATION_KEY "${CLASSES}\Applications\${PROGRAM}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\PaletteViewer"

Name "${APPLICATION}"
Caption "${APPLICATION} ${VERSION} Setup"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\${APPLICATION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${APPLICATION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${APPLICATION} Setup"
VIAddVersionKey "LegalCopyright" "MIT licence"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The samples, each installed from the stage and deleted by name: what else
; genew holds is the user's.
!macro SAMPLE name
  !ifdef INSTALLING
    File "/oname=genew\${name}" "${STAGE}\genew\${name}"
  !else
    Delete "$INSTDIR\genew\${name}"
  !endif
!macroend

Section "Install"
  SetShellVarContext current
  ; The user's folder of programs is the system's to make when it is
  ; missing; made here, the uninstaller takes it back once it is empty.
  IfFileExists "$LOCALAPPDATA\Programs\*.*" +2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder" 1
  SetOutPath "$INSTDIR"
  File "${STAGE}\palette-viewer.exe"
  File "${STAGE}\palette-extract.exe"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\README.txt"
  File "${STAGE}\THIRD-PARTY-NOTICES.txt"
  CreateDirectory "$INSTDIR\genew"
  !define INSTALLING
  !include "${SAMPLES}"
  !undef INSTALLING
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${APPLICATION}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  ; "Open with": the application, the types it opens, and a class of its own
  ; that .bmp names among the programs that open it. The type's default
  ; program stays the user's choice.
  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${APPLICATION}"
  WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" ".bmp" ""
  WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" '"$INSTDIR\${PROGRAM}",0'
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Bitmap"
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "FriendlyTypeName" "Bitmap"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" '"$INSTDIR\${PROGRAM}",0'
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'
  WriteRegNone HKCU "${CLASSES}\.bmp\OpenWithProgids" "${PROGID}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APPLICATION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${PROGRAM}",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Palette Viewer authors"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KIB}

  ; Explorer reads the associations again (SHCNE_ASSOCCHANGED).
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; Deletes a key of the user's classes that this installer may have made,
; only once nothing is left in it: no default value, no named value and no
; subkey.
!macro DELETE_IF_EMPTY key
  ClearErrors
  ReadRegStr $1 HKCU "${key}" ""
  IfErrors 0 +4
  EnumRegValue $0 HKCU "${key}" 0
  StrCmp $0 "" 0 +2
  DeleteRegKey /ifempty HKCU "${key}"
!macroend

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\palette-viewer.exe"
  Delete "$INSTDIR\palette-extract.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  !include "${SAMPLES}"
  ; Kept while it holds the user's pictures, and the folder with it.
  RMDir "$INSTDIR\genew"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
  StrCmp $0 1 0 +2
  RMDir "$LOCALAPPDATA\Programs"

  Delete "$SMPROGRAMS\${APPLICATION}.lnk"

  DeleteRegKey HKCU "${APPLICATION_KEY}"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegValue HKCU "${CLASSES}\.bmp\OpenWithProgids" "${PROGID}"
  !insertmacro DELETE_IF_EMPTY "${CLASSES}\.bmp\OpenWithProgids"
  !insertmacro DELETE_IF_EMPTY "${CLASSES}\.bmp"
  ; The folders of keys above them, where the install made them.
  !insertmacro DELETE_IF_EMPTY "${CLASSES}\Applications"
  !insertmacro DELETE_IF_EMPTY "${CLASSES}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
