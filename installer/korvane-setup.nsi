; korvane-setup.exe: installs the Windows program on a shop PC, by its
; wizard or silently for a rollout (docs/windows.md, docs/operations.md).
; Built by scripts/build-windows:
;   makensis -INPUTCHARSET UTF8 -DDIST=<dist/korvane-win64> -DOUTFILE=<exe>
;            -DINI_LINES=<include made by installer/ini-lines.py>
;
; What it leaves on the PC: the programs and their report layouts in the
; program folder (default C:\Korvane), which the terminal's account may
; change (the self-update replaces the program file there); korvane.ini
; beside them, readable by that account and the Administrators only; Start
; menu and desktop shortcuts for every user; optionally a shortcut in that
; account's Startup folder that starts the program in full screen; the
; uninstaller with its Add/Remove Programs entry.
;
; Silent install:
;   korvane-setup.exe /S /INI=<file> /ACCOUNT=<account> [/KIOSK=1]
;                     [/LOG=<file>] [/D=<folder>]
; <file> holds the settings in korvane.ini's sections and keys, read with
; Windows' own profile functions (ANSI or UTF-16 text). Passwords come from
; that file only, never from the command line. A value that is missing or
; invalid ends the run before anything is installed, with exit code 2 and
; the reasons in the log; a step that fails while installing ends it with
; exit code 3. The log is %TEMP%\korvane-setup.log unless /LOG= names
; another file; it never holds a password.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!ifndef DIST | OUTFILE | INI_LINES
  !error "build with -DDIST=... -DOUTFILE=... -DINI_LINES=... (scripts/build-windows)"
!endif

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include "${INI_LINES}"

!define PRODUCT "Korvane"
!define PUBLISHER "Tessarine"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane"
; Exit codes of a silent run (0: installed).
!define EXIT_BAD_INPUT 2
!define EXIT_STEP_FAILED 3
; The well-known SID of the local Administrators group: its name is
; translated on some Windows languages, the SID never is.
!define ADMINISTRATORS_SID "S-1-5-32-544"
; LookupAccountName's SID_NAME_USE of a user account.
!define SID_TYPE_USER 1

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "C:\Korvane"
BrandingText "${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show
; Nothing half-written is skipped silently.
AllowSkipFiles off

; The settings, filled by the pages or, in a silent run, by /INI= and the
; options.
Var AppHost
Var AppPort
Var AppUser
Var AppPassword
Var AppDatabase
Var ErpHost
Var ErpPort
Var ErpUser
Var ErpPassword
Var ErpDatabase
Var ServiceAddress
Var PublicKey
Var Account
Var AccountSid
Var AccountName
Var Kiosk
Var StartupFolder
; What is wrong with the values, a line each (empty: nothing).
Var Problems
Var LogPath
Var LogFile
Var IniPath
Var IniFile
; The page controls.
Var FieldHost
Var FieldPort
Var FieldUser
Var FieldPassword
Var FieldDatabase
Var FieldAccount
Var FieldAddress
Var FieldKey
Var FieldKiosk

; korvane.ini's keys and the variables that hold their values
; (installer/ini-lines.py names them).
!define INI_AppDB_Host $AppHost
!define INI_AppDB_Port $AppPort
!define INI_AppDB_User $AppUser
!define INI_AppDB_Password $AppPassword
!define INI_AppDB_Database $AppDatabase
!define INI_ErpDB_Host $ErpHost
!define INI_ErpDB_Port $ErpPort
!define INI_ErpDB_User $ErpUser
!define INI_ErpDB_Password $ErpPassword
!define INI_ErpDB_Database $ErpDatabase
!define INI_ErpService_Address $ServiceAddress
!define INI_Update_PublicKey $PublicKey

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "欢迎安装 Korvane"
!define MUI_WELCOMEPAGE_TEXT "本向导将在这台电脑上安装 Korvane 络筒车间终端程序，并写入它的数据库连接设置（korvane.ini）。$\r$\n$\r$\n请准备好应用数据库和 ERP 数据库的地址、账户和密码，以及程序升级公钥（korvane-cli update-keygen 生成的 64 位十六进制字符）。$\r$\n$\r$\n点击“下一步”继续。"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FolderLeave
!insertmacro MUI_PAGE_DIRECTORY
Page custom AccountPage AccountLeave
Page custom AppDbPage AppDbLeave
Page custom ErpDbPage ErpDbLeave
Page custom UpdatePage UpdateLeave
Page custom OptionsPage OptionsLeave
; The steps stay on screen until the administrator goes on: they name the
; folder, the account and the permissions set.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; ---------------------------------------------------------------------------
; Writing files as UTF-8 (korvane.ini is read as UTF-8; FileWrite would
; write the ANSI code page).

; Push TEXT, Push HANDLE, Call WriteUtf8: sets the error flag on failure.
Function WriteUtf8
  Exch $1
  Exch
  Exch $0
  Push $2
  Push $3
  Push $4
  System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r2'
  ${If} $2 > 1
    System::Alloc $2
    Pop $3
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p r3, i r2, p 0, p 0)'
    ; Without the closing NUL.
    IntOp $2 $2 - 1
    System::Call 'kernel32::WriteFile(p r1, p r3, i r2, *i 0 r4, p 0) i .r0'
    System::Free $3
    ${If} $0 == 0
    ${OrIf} $4 != $2
      SetErrors
    ${EndIf}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; A line of the installer's log (and of the wizard's step list).
!macro Log TEXT
  Push `${TEXT}`
  Call WriteLog
!macroend
!define Log "!insertmacro Log"

Function WriteLog
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  ; The wizard's step list shows the same lines.
  DetailPrint $0
  ${If} $LogFile != ""
    ${GetTime} "" "L" $1 $2 $3 $4 $5 $6 $7
    Push "$3-$2-$1 $5:$6:$7 $0$\r$\n"
    Push $LogFile
    Call WriteUtf8
  ${EndIf}
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; ---------------------------------------------------------------------------
; Checking values.

!macro AddProblem TEXT
  StrCpy $Problems "$Problems${TEXT}$\r$\n"
!macroend
!define AddProblem "!insertmacro AddProblem"

; Push TEXT, Push ALLOWED, Call AllCharsIn, Pop RESULT: 1 when every
; character of TEXT is one of ALLOWED (letters compared without case).
Function AllCharsIn
  Exch $1
  Exch
  Exch $0
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $6 1
  StrCpy $2 0
  ${Do}
    StrCpy $3 $0 1 $2
    ${IfThen} $3 == "" ${|} ${ExitDo} ${|}
    StrCpy $4 0
    ${Do}
      StrCpy $5 $1 1 $4
      ${If} $5 == ""
        StrCpy $6 0
        ${ExitDo}
      ${EndIf}
      ${IfThen} $5 == $3 ${|} ${ExitDo} ${|}
      IntOp $4 $4 + 1
    ${Loop}
    ${IfThen} $6 == 0 ${|} ${ExitDo} ${|}
    IntOp $2 $2 + 1
  ${Loop}
  StrCpy $0 $6
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Push TEXT, Call IsPort, Pop RESULT: 1 for a whole number 1 ... 65535.
Function IsPort
  Exch $0
  Push $1
  StrLen $1 $0
  ${If} $1 < 1
  ${OrIf} $1 > 5
    StrCpy $0 0
  ${Else}
    Push $0
    Push "0123456789"
    Call AllCharsIn
    Pop $1
    ${If} $1 == 1
    ${AndIf} $0 >= 1
    ${AndIf} $0 <= 65535
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; A database's five values, named LABEL in the messages.
!macro CheckDatabase LABEL HOST PORT USER DATABASE
  ${If} ${HOST} == ""
    ${AddProblem} "${LABEL}：主机不能为空"
  ${EndIf}
  Push ${PORT}
  Call IsPort
  Pop $0
  ${If} $0 != 1
    ${AddProblem} "${LABEL}：端口“${PORT}”不是 1 到 65535 之间的数字"
  ${EndIf}
  ${If} ${USER} == ""
    ${AddProblem} "${LABEL}：用户名不能为空"
  ${EndIf}
  ${If} ${DATABASE} == ""
    ${AddProblem} "${LABEL}：数据库名不能为空"
  ${EndIf}
!macroend

Function CheckAppDb
  !insertmacro CheckDatabase "应用数据库" $AppHost $AppPort $AppUser $AppDatabase
FunctionEnd

Function CheckErpDb
  !insertmacro CheckDatabase "ERP数据库" $ErpHost $ErpPort $ErpUser $ErpDatabase
FunctionEnd

; The web service's address is optional (the program then asks the ERP
; database's host on port 8082); given, it is host:port.
Function CheckServiceAddress
  Push $1
  Push $2
  ${If} $ServiceAddress != ""
    ; The port follows the last colon (an IPv6 host is written in brackets).
    StrLen $1 $ServiceAddress
    ${Do}
      IntOp $1 $1 - 1
      ${IfThen} $1 < 0 ${|} ${ExitDo} ${|}
      StrCpy $2 $ServiceAddress 1 $1
      ${IfThen} $2 == ":" ${|} ${ExitDo} ${|}
    ${Loop}
    IntOp $2 $1 + 1
    StrCpy $2 $ServiceAddress "" $2
    Push $2
    Call IsPort
    Pop $2
    ${If} $1 < 1
    ${OrIf} $2 != 1
      ${AddProblem} "Web 服务地址“$ServiceAddress”应写成 主机:端口，例如 192.168.1.10:8082"
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
FunctionEnd

Function CheckPublicKey
  Push $0
  StrLen $0 $PublicKey
  ${If} $0 == 64
    Push $PublicKey
    Push "0123456789abcdef"
    Call AllCharsIn
    Pop $0
  ${Else}
    StrCpy $0 0
  ${EndIf}
  ${If} $0 != 1
    ${AddProblem} "升级公钥必须是 64 个十六进制字符（korvane-cli update-keygen 输出的公钥）"
  ${EndIf}
  Pop $0
FunctionEnd

; The program folder: a local folder given with its drive.
Function CheckFolder
  Push $0
  StrCpy $0 $INSTDIR 2 1
  ${If} $0 != ":\"
    ${AddProblem} "程序文件夹“$INSTDIR”必须是带盘符的本地文件夹，例如 C:\Korvane"
  ${EndIf}
  Pop $0
FunctionEnd

; The account that runs the terminal: a user account of this PC or its
; domain. Sets $AccountSid (S-1-5-…) and $AccountName (DOMAIN\name).
Function CheckAccount
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $AccountSid ""
  StrCpy $AccountName ""
  ${If} $Account == ""
    ${AddProblem} "请填写运行终端程序的 Windows 账户"
  ${Else}
    ; The first call tells the sizes.
    System::Call 'advapi32::LookupAccountNameW(p 0, w "$Account", p 0, *i 0 r1, p 0, *i 0 r2, *i .r3) i .r0'
    ${If} $1 > 0
      System::Alloc $1
      Pop $4
      System::Call 'advapi32::LookupAccountNameW(p 0, w "$Account", p r4, *i r1, w .r2, *i ${NSIS_MAX_STRLEN}, *i .r3) i .r0'
      ${If} $0 != 0
      ${AndIf} $3 == ${SID_TYPE_USER}
        System::Call 'advapi32::ConvertSidToStringSidW(p r4, *p .r5) i .r0'
        ${If} $0 != 0
          System::Call 'kernel32::lstrcpynW(w .r0, p r5, i ${NSIS_MAX_STRLEN})'
          StrCpy $AccountSid $0
          System::Call 'kernel32::LocalFree(p r5)'
          ${If} $2 == ""
            StrCpy $AccountName $Account
          ${Else}
            StrCpy $AccountName "$2\$Account"
          ${EndIf}
        ${EndIf}
      ${EndIf}
      System::Free $4
    ${EndIf}
    ${If} $AccountSid == ""
      ${AddProblem} "找不到 Windows 用户账户“$Account”"
    ${EndIf}
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Start at log-on goes into the account's own Startup folder, found
; through its profile: the account must have logged on to this PC once.
Function CheckKiosk
  Push $0
  StrCpy $StartupFolder ""
  ${If} $Kiosk == 1
  ${AndIf} $AccountSid != ""
    ReadRegStr $0 HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList\$AccountSid" "ProfileImagePath"
    ExpandEnvStrings $0 $0
    ${If} $0 == ""
    ${OrIfNot} ${FileExists} "$0\*.*"
      ${AddProblem} "账户“$Account”还没有在这台电脑上登录过，无法设置登录时启动：请先用该账户登录一次 Windows"
    ${Else}
      StrCpy $StartupFolder "$0\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Startup"
    ${EndIf}
  ${EndIf}
  Pop $0
FunctionEnd

; ---------------------------------------------------------------------------
; A silent run: the options and the settings file.

; Reads [SECTION] KEY of the settings file into VAR; a key that is not
; there at all is a problem (an empty value is a value).
!macro ReadSetting VAR SECTION KEY
  ClearErrors
  ReadINIStr ${VAR} $IniPath "${SECTION}" "${KEY}"
  ${If} ${Errors}
    ${AddProblem} "设置文件缺少 [${SECTION}] ${KEY}"
  ${EndIf}
!macroend

; Reads [SECTION] KEY into VAR when the file has it.
!macro ReadOptionalSetting VAR SECTION KEY
  ClearErrors
  ReadINIStr $0 $IniPath "${SECTION}" "${KEY}"
  ${IfNot} ${Errors}
    StrCpy ${VAR} $0
  ${EndIf}
!macroend

; Windows' profile functions read ANSI or UTF-16 files; a UTF-8 file with
; its byte order mark would lose the first section on Windows (and not
; under Wine), so it is refused everywhere alike.
Function CheckSettingsFile
  Push $0
  Push $1
  Push $2
  Push $3
  ClearErrors
  FileOpen $0 $IniPath r
  ${If} ${Errors}
    ${AddProblem} "无法读取设置文件“$IniPath”"
    StrCpy $IniPath ""
  ${Else}
    FileReadByte $0 $1
    FileReadByte $0 $2
    FileReadByte $0 $3
    FileClose $0
    ${If} $1 == 239
    ${AndIf} $2 == 187
    ${AndIf} $3 == 191
      ${AddProblem} "设置文件“$IniPath”是带 BOM 的 UTF-8 文本：请另存为 ANSI 或 Unicode（UTF-16）"
      StrCpy $IniPath ""
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function ReadSilentOptions
  Push $0
  Push $1
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/INI=" $IniPath
  ${If} ${Errors}
  ${OrIf} $IniPath == ""
    ${AddProblem} "缺少 /INI=<设置文件>"
    StrCpy $IniPath ""
  ${Else}
    ${Log} "设置文件：$IniPath"
    Call CheckSettingsFile
  ${EndIf}
  ${If} $IniPath != ""
    !insertmacro ReadSetting $AppHost AppDB Host
    !insertmacro ReadSetting $AppPort AppDB Port
    !insertmacro ReadSetting $AppUser AppDB User
    !insertmacro ReadSetting $AppPassword AppDB Password
    !insertmacro ReadSetting $AppDatabase AppDB Database
    !insertmacro ReadSetting $ErpHost ErpDB Host
    !insertmacro ReadSetting $ErpPort ErpDB Port
    !insertmacro ReadSetting $ErpUser ErpDB User
    !insertmacro ReadSetting $ErpPassword ErpDB Password
    !insertmacro ReadSetting $ErpDatabase ErpDB Database
    !insertmacro ReadOptionalSetting $ServiceAddress ErpService Address
    !insertmacro ReadSetting $PublicKey Update PublicKey
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/ACCOUNT=" $Account
  ${If} ${Errors}
    ${AddProblem} "缺少 /ACCOUNT=<运行终端程序的 Windows 账户>"
    StrCpy $Account ""
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/KIOSK=" $0
  ${IfNot} ${Errors}
    ${If} $0 == 1
    ${OrIf} $0 == 0
      StrCpy $Kiosk $0
    ${Else}
      ${AddProblem} "/KIOSK= 只能是 0 或 1"
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; ---------------------------------------------------------------------------
; Start.

Function .onInit
  ; Shortcuts and the Start menu for every user of the PC.
  SetShellVarContext all
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/LOG=" $LogPath
  ${If} ${Errors}
  ${OrIf} $LogPath == ""
    StrCpy $LogPath "$TEMP\korvane-setup.log"
  ${EndIf}
  ClearErrors
  FileOpen $LogFile $LogPath w
  ${If} ${Errors}
    StrCpy $LogFile ""
  ${EndIf}

  StrCpy $AppHost `${INI_DEFAULT_AppDB_Host}`
  StrCpy $AppPort `${INI_DEFAULT_AppDB_Port}`
  StrCpy $AppUser `${INI_DEFAULT_AppDB_User}`
  StrCpy $AppDatabase `${INI_DEFAULT_AppDB_Database}`
  StrCpy $ErpHost `${INI_DEFAULT_ErpDB_Host}`
  StrCpy $ErpPort `${INI_DEFAULT_ErpDB_Port}`
  StrCpy $ErpUser `${INI_DEFAULT_ErpDB_User}`
  StrCpy $ErpDatabase `${INI_DEFAULT_ErpDB_Database}`
  StrCpy $Kiosk 0

  ${If} ${Silent}
    ${Log} "korvane-setup：静默安装"
    Call ReadSilentOptions
    ; The values are checked once every one of them is there.
    ${If} $Problems == ""
      Call CheckFolder
      Call CheckAppDb
      Call CheckErpDb
      Call CheckServiceAddress
      Call CheckPublicKey
      Call CheckAccount
      Call CheckKiosk
    ${EndIf}
    ${If} $Problems != ""
      ${Log} "无法安装：$\r$\n$Problems未安装任何文件（退出码 ${EXIT_BAD_INPUT}）"
      SetErrorLevel ${EXIT_BAD_INPUT}
      Quit
    ${EndIf}
  ${Else}
    ${Log} "korvane-setup：安装向导"
    ; The account that runs the installer is the likeliest guess.
    System::Call 'advapi32::GetUserNameW(w .r0, *i ${NSIS_MAX_STRLEN}) i .r1'
    ${If} $1 != 0
      StrCpy $Account $0
    ${EndIf}
  ${EndIf}
FunctionEnd

; A page's values are refused with a message box and the page stays.
!macro RefuseProblems
  ${If} $Problems != ""
    MessageBox MB_OK|MB_ICONSTOP $Problems
    StrCpy $Problems ""
    Abort
  ${EndIf}
!macroend

Function FolderLeave
  Call CheckFolder
  !insertmacro RefuseProblems
FunctionEnd

; ---------------------------------------------------------------------------
; The wizard's own pages (nsDialogs): a label to the left of each field.

!macro Field LABEL TOP CONTROL VALUE RESULT
  ${NSD_CreateLabel} 0 ${TOP} 30% 12u "${LABEL}"
  Pop $0
  ${NSD_Create${CONTROL}} 32% ${TOP} 66% 12u "${VALUE}"
  Pop ${RESULT}
!macroend

Function AccountPage
  !insertmacro MUI_HEADER_TEXT "终端账户" "运行 Korvane 的 Windows 账户"
  nsDialogs::Create 1018
  Pop $0
  !insertmacro Field "Windows 账户：" 0 Text $Account $FieldAccount
  ${NSD_CreateLabel} 0 24u 100% 60u "Korvane 以这个账户运行。程序文件夹允许这个账户修改（程序自动升级时要替换程序文件）；korvane.ini 保存数据库密码，只有这个账户和管理员（Administrators）可以读取。$\r$\n$\r$\n本机账户写用户名，域账户写 域\用户名。"
  Pop $0
  ${NSD_SetFocus} $FieldAccount
  nsDialogs::Show
FunctionEnd

Function AccountLeave
  ${NSD_GetText} $FieldAccount $Account
  Call CheckAccount
  !insertmacro RefuseProblems
FunctionEnd

; The two database pages share their fields: HOST ... DATABASE are the
; variables of one database.
!macro DatabasePage TITLE SUBTITLE HOST PORT USER PASSWORD DATABASE
  !insertmacro MUI_HEADER_TEXT "${TITLE}" "${SUBTITLE}"
  nsDialogs::Create 1018
  Pop $0
  !insertmacro Field "主机：" 0 Text ${HOST} $FieldHost
  !insertmacro Field "端口：" 18u Number ${PORT} $FieldPort
  !insertmacro Field "用户名：" 36u Text ${USER} $FieldUser
  !insertmacro Field "密码：" 54u Password ${PASSWORD} $FieldPassword
  !insertmacro Field "数据库：" 72u Text ${DATABASE} $FieldDatabase
  ${NSD_SetFocus} $FieldHost
  nsDialogs::Show
!macroend

!macro DatabaseLeave HOST PORT USER PASSWORD DATABASE
  ${NSD_GetText} $FieldHost ${HOST}
  ${NSD_GetText} $FieldPort ${PORT}
  ${NSD_GetText} $FieldUser ${USER}
  ${NSD_GetText} $FieldPassword ${PASSWORD}
  ${NSD_GetText} $FieldDatabase ${DATABASE}
!macroend

Function AppDbPage
  !insertmacro DatabasePage "应用数据库" "Korvane 自己的数据库（MariaDB）" $AppHost $AppPort $AppUser $AppPassword $AppDatabase
FunctionEnd

Function AppDbLeave
  !insertmacro DatabaseLeave $AppHost $AppPort $AppUser $AppPassword $AppDatabase
  Call CheckAppDb
  !insertmacro RefuseProblems
FunctionEnd

Function ErpDbPage
  !insertmacro DatabasePage "ERP数据库" "工厂 ERP 的数据库（只读）" $ErpHost $ErpPort $ErpUser $ErpPassword $ErpDatabase
FunctionEnd

Function ErpDbLeave
  !insertmacro DatabaseLeave $ErpHost $ErpPort $ErpUser $ErpPassword $ErpDatabase
  Call CheckErpDb
  !insertmacro RefuseProblems
FunctionEnd

Function UpdatePage
  !insertmacro MUI_HEADER_TEXT "Web 服务和程序升级" "ERP 参数 Web 服务的地址，程序升级的签名公钥"
  nsDialogs::Create 1018
  Pop $0
  !insertmacro Field "Web 服务地址：" 0 Text $ServiceAddress $FieldAddress
  ${NSD_CreateLabel} 32% 14u 66% 20u "主机:端口；不填时使用 ERP 数据库的主机和端口 8082"
  Pop $0
  !insertmacro Field "升级公钥：" 40u Text $PublicKey $FieldKey
  ${NSD_CreateLabel} 32% 54u 66% 20u "64 个十六进制字符（korvane-cli update-keygen 输出的公钥）"
  Pop $0
  ${NSD_SetFocus} $FieldAddress
  nsDialogs::Show
FunctionEnd

Function UpdateLeave
  ${NSD_GetText} $FieldAddress $ServiceAddress
  ${NSD_GetText} $FieldKey $PublicKey
  Call CheckServiceAddress
  Call CheckPublicKey
  !insertmacro RefuseProblems
FunctionEnd

Function OptionsPage
  !insertmacro MUI_HEADER_TEXT "启动方式" "开始菜单和桌面快捷方式总会创建"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateCheckbox} 0 0 100% 12u "账户“$Account”登录 Windows 时以全屏方式启动 Korvane（车间专用电脑）"
  Pop $FieldKiosk
  ${If} $Kiosk == 1
    ${NSD_Check} $FieldKiosk
  ${EndIf}
  ${NSD_CreateLabel} 0 20u 100% 30u "选中后在该账户的“启动”文件夹中放一个带 --full-screen 的快捷方式。该账户必须已经在这台电脑上登录过一次。"
  Pop $0
  nsDialogs::Show
FunctionEnd

Function OptionsLeave
  ${NSD_GetState} $FieldKiosk $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $Kiosk 1
  ${Else}
    StrCpy $Kiosk 0
  ${EndIf}
  Call CheckKiosk
  !insertmacro RefuseProblems
FunctionEnd

; ---------------------------------------------------------------------------
; Installing.

; Ends the installation: the reason in the log and the details, exit code 3.
!macro Fail TEXT
  ${Log} "${TEXT}"
  SetErrorLevel ${EXIT_STEP_FAILED}
  Abort "${TEXT}"
!macroend
!define Fail "!insertmacro Fail"

; Runs icacls with ARGUMENTS (never a password among them); the command,
; its exit code and its output go into the log; a non-zero exit fails the
; installation.
!macro Icacls ARGUMENTS
  ${Log} `icacls ${ARGUMENTS}`
  nsExec::ExecToStack `"$SYSDIR\icacls.exe" ${ARGUMENTS}`
  Pop $0
  Pop $1
  ${Log} "icacls 退出码 $0：$1"
  ${If} $0 != 0
    ${Fail} "无法设置文件权限（icacls 退出码 $0）"
  ${EndIf}
!macroend

; A value of korvane.ini in the form the program's settings reader
; (QSettings' ini format) reads back unchanged: \ and " escaped; in double
; quotes when it holds ; , or = (which would end the value or split it into
; a list) or starts or ends with a blank; a leading @ doubled (@ starts a
; typed value).
; Push VALUE, Call IniEscaped, Pop TEXT.
Function IniEscaped
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $3 ""
  StrCpy $4 0
  StrCpy $1 0
  ${Do}
    StrCpy $2 $0 1 $1
    ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
    ${If} $2 == ";"
    ${OrIf} $2 == ","
    ${OrIf} $2 == "="
      StrCpy $4 1
    ${EndIf}
    ${If} $2 == "\"
    ${OrIf} $2 == '"'
      StrCpy $3 "$3\"
    ${EndIf}
    StrCpy $3 "$3$2"
    IntOp $1 $1 + 1
  ${Loop}
  StrCpy $2 $0 1
  ${If} $2 == " "
  ${OrIf} $2 == "$\t"
    StrCpy $4 1
  ${EndIf}
  StrCpy $2 $0 1 -1
  ${If} $2 == " "
  ${OrIf} $2 == "$\t"
    StrCpy $4 1
  ${EndIf}
  StrCpy $2 $0 1
  ${If} $2 == "@"
    StrCpy $3 "@$3"
  ${EndIf}
  ${If} $4 == 1
    StrCpy $3 `"$3"`
  ${EndIf}
  StrCpy $0 $3
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

!macro IniText TEXT
  Push `${TEXT}$\r$\n`
  Push $IniFile
  Call WriteUtf8
!macroend

; A line of the template that sets [SECTION] KEY: the value entered, or
; the template's line as it stands when the value is empty.
!macro IniValue SECTION KEY ORIGINAL
  !ifndef INI_${SECTION}_${KEY}
    !error "korvane.ini.template sets [${SECTION}] ${KEY}, which the installer does not ask for"
  !endif
  Push `${INI_${SECTION}_${KEY}}`
  Call IniEscaped
  Pop $0
  ${If} $0 == ""
    !insertmacro IniText `${ORIGINAL}`
  ${Else}
    !insertmacro IniText `${KEY}=$0`
  ${EndIf}
!macroend

; korvane.ini: made empty, its access limited, then filled, so the
; passwords are never in a file others may read.
Function WriteSettingsFile
  StrCpy $0 "$INSTDIR\korvane.ini"
  Delete $0
  ClearErrors
  FileOpen $IniFile $0 w
  FileClose $IniFile
  ${If} ${Errors}
    ${Fail} "无法创建 $0"
  ${EndIf}
  !insertmacro Icacls `"$INSTDIR\korvane.ini" /inheritance:r /grant:r "*$AccountSid:(R)" "*${ADMINISTRATORS_SID}:(F)"`
  ClearErrors
  FileOpen $IniFile "$INSTDIR\korvane.ini" w
  ${If} ${Errors}
    ${Fail} "无法写入 $INSTDIR\korvane.ini"
  ${EndIf}
  !insertmacro KorvaneIniLines
  FileClose $IniFile
  ${If} ${Errors}
    ${Fail} "无法写入 $INSTDIR\korvane.ini"
  ${EndIf}
  ${Log} "已写入 $INSTDIR\korvane.ini"
FunctionEnd

Function MakeShortcuts
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\korvane.exe" "" "$INSTDIR\korvane.exe" 0
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\korvane.exe" "" "$INSTDIR\korvane.exe" 0
  ${Log} "快捷方式：$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk，$DESKTOP\${PRODUCT}.lnk"
  ${If} $StartupFolder != ""
    CreateDirectory $StartupFolder
    ClearErrors
    CreateShortcut "$StartupFolder\${PRODUCT}.lnk" "$INSTDIR\korvane.exe" "--full-screen" "$INSTDIR\korvane.exe" 0
    ${If} ${Errors}
      ${Fail} "无法创建 $StartupFolder\${PRODUCT}.lnk"
    ${EndIf}
    ${Log} "登录时启动：$StartupFolder\${PRODUCT}.lnk（--full-screen）"
  ${EndIf}
FunctionEnd

Function RegisterUninstaller
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvane.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; What the uninstaller removes besides the program folder.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "TerminalAccount" "$AccountName"
  ${If} $StartupFolder != ""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "StartupShortcut" "$StartupFolder\${PRODUCT}.lnk"
  ${EndIf}
  ${Log} "卸载程序：$INSTDIR\uninstall.exe（控制面板“程序和功能”中的 ${PRODUCT}）"
FunctionEnd

Section "Korvane"
  ${Log} "安装到 $INSTDIR，终端账户 $AccountName（$AccountSid），登录时启动：$Kiosk"
  SetOutPath "$INSTDIR"
  ; The self-update replaces korvane.exe as the terminal's account.
  !insertmacro Icacls `"$INSTDIR" /grant "*$AccountSid:(OI)(CI)M"`
  SetOverwrite on
  File "${DIST}/korvane.exe"
  File "${DIST}/korvane-cli.exe"
  SetOutPath "$INSTDIR\template"
  File "${DIST}/template/*.krep"
  SetOutPath "$INSTDIR"
  ${Log} "已复制程序文件"
  Call WriteSettingsFile
  Call RegisterUninstaller
  Call MakeShortcuts
  ${Log} "安装完成"
SectionEnd

Function .onInstFailed
  ${Log} "安装没有完成"
FunctionEnd

; ---------------------------------------------------------------------------
; Uninstalling: the program files and shortcuts go; korvane.ini and the
; data folder (run log, configuration, per user) stay.

Section "Uninstall"
  SetShellVarContext all
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "StartupShortcut"
  ${If} $0 != ""
    Delete $0
  ${EndIf}
  Delete "$DESKTOP\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; The programs, and what the self-update leaves beside them.
  Delete "$INSTDIR\korvane.exe"
  Delete "$INSTDIR\korvane-cli.exe"
  Delete "$INSTDIR\korvane.exe.previous"
  Delete "$INSTDIR\korvane.exe.started"
  Delete "$INSTDIR\korvane.newer.exe"
  Delete "$INSTDIR\korvane.newer.zip"
  Delete "$INSTDIR\korvane.zip"
  Delete "$INSTDIR\template\*.krep"
  RMDir "$INSTDIR\template"
  Delete "$INSTDIR\uninstall.exe"
  ; Stays while korvane.ini is in it.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
