; dictionary.nsi -- the peer installer of the benchmark: the same pages,
; payload and registry values as setup.exe, built with NSIS's Modern UI.
;
;   makensis -DOUTFILE=out.exe -DPAYLOAD=dir [-DSTORED|-DLZMA] [-DEMPTY] dictionary.nsi
;
; PAYLOAD holds French.dic, licence.txt and Uninstall.exe. STORED turns
; compression off (the data go into the installer as they are); LZMA packs
; them with SetCompressor /SOLID lzma; without either NSIS deflates with zlib. EMPTY builds the same wizard with an empty licence
; and no files: the cost of NSIS itself.

!ifdef STORED
SetCompress off
!else ifdef LZMA
SetCompressor /SOLID lzma
!else
SetCompressor zlib
!endif

!include "MUI2.nsh"

Name "Tamberlyn's Dizedudeviro"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Tamberlyn\Dizedudeviro"
InstallDirRegKey HKLM "Software\Tamberlyn\Dizedudeviro" ""
RequestExecutionLevel admin
ShowInstDetails nevershow

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TamberlynDictionaries"

!define MUI_WELCOMEPAGE_TITLE "Tamberlyn's Dizedudeviro"
!define MUI_WELCOMEPAGE_TEXT "This program will install Brannock's French dictionary on your computer.$\r$\n$\r$\nIt is a good idea to ensure that no other programs are running whilst installation is taking place."
!insertmacro MUI_PAGE_WELCOME
!ifdef EMPTY
!insertmacro MUI_PAGE_LICENSE "${PAYLOAD}/empty.txt"
!else
!insertmacro MUI_PAGE_LICENSE "${PAYLOAD}/licence.txt"
!endif
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "The installation of Dizedudeviro is now complete"
!define MUI_FINISHPAGE_TEXT "Click on Finish to finish this program"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

Section "Dictionary"
    SetOutPath "$INSTDIR"
!ifndef EMPTY
    File "${PAYLOAD}/French.dic"
    File "${PAYLOAD}/Uninstall.exe"
!endif
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tamberlyn's Dizedudeviro"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" "$INSTDIR\install.log"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Contact" "Tamberlyn"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tamberlyn"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${HELP_LINK}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${URL_INFO_ABOUT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Uninstall.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    SectionGetSize 0 $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegStr HKLM "Software\Tamberlyn\Dizedudeviro" "" "$INSTDIR"
SectionEnd
