"""The GPOs of the sample domain "morvitdom" and their SYSVOL folders.

Each GPO is described once here: the fill script creates its directory
object (name, flags, version, extension lists, WMI filter, security
filtering) and its links from these tables, and write_policies() writes its
folder with the files of each extension in the encodings Windows uses:

  GPT.INI                                  ANSI
  <side>\\Registry.pol                      PReg (binary, UTF-16LE texts)
  Machine\\Microsoft\\Windows NT\\SecEdit\\GptTmpl.inf   UTF-16LE with BOM
  <side>\\Scripts\\scripts.ini               UTF-16LE with BOM
  User\\Documents & Settings\\Fdeploy.ini    UTF-16LE with BOM
  Machine\\Applications\\{id}.aas            binary advertisement script
  User\\MICROSOFT\\IEAK\\install.ins          ANSI
  User\\Microsoft\\RemoteInstall\\OSCfilter.ini  ANSI
  Machine\\PolicyMaker\\Registry.XML         UTF-8 XML
  <side>\\Preferences\\<kind>\\<kind>.xml     UTF-8 XML with item-level targeting
"""
import os
import struct

WMI_FILTER = "{7C2E8A41-5B9D-4F06-A3E1-2D4B6C8E0F13}"
# A GPO that was deleted while a link to it stayed behind.
MISSING_GPO = "{E2B0C6D4-91A7-4C3F-8D52-6F1A0B9C7E35}"

# Client-side extensions and the editor extensions that write them.
ADM = "{35378EAC-683F-11D2-A89A-00C04FBBCFA2}"
ADM_MACHINE_TOOL = "{D02B1F72-3407-48AE-BA88-E8213C6761F1}"
ADM_USER_TOOL = "{D02B1F73-3407-48AE-BA88-E8213C6761F1}"
DISK_QUOTA = "{3610EDA5-77EF-11D2-8DC5-00C04FA31A66}"
SECURITY = "{827D319E-6EAC-11D2-A4EA-00C04F79F83A}"
SECURITY_TOOL = "{803E14A0-B4FB-11D0-A0D0-00A0C90F574B}"
SCRIPTS = "{42B5FAAE-6536-11D2-AE5A-0000F87571E3}"
SCRIPTS_MACHINE_TOOL = "{40B6664F-4972-11D1-A7CA-0000F87571E3}"
SCRIPTS_USER_TOOL = "{40B66650-4972-11D1-A7CA-0000F87571E3}"
FOLDER_REDIRECTION = "{25537BA6-77A8-11D2-9B6C-0000F8080861}"
FOLDER_REDIRECTION_TOOL = "{88E729D6-BDC1-11D1-BD2A-00C04FB9603F}"
SOFTWARE = "{C6DC5466-785A-11D2-84D0-00C04FB169F7}"
SOFTWARE_MACHINE_TOOL = "{942A8E4F-A261-11D1-A760-00C04FB9603F}"
IE_MAINTENANCE = "{A2E30F80-D7DE-11D2-BBDE-00C04F86AE3B}"
IE_MAINTENANCE_TOOL = "{FC715823-C5FB-11D1-9EEF-00A0C90347FF}"
REMOTE_INSTALL = "{3060E8D0-7020-11D2-842D-00C04FA372D4}"
REMOTE_INSTALL_TOOL = "{3060E8CE-7020-11D2-842D-00C04FA372D4}"
POLICY_MAKER = "{F6E72D5A-6ED3-43D9-9710-4440455F6934}"
PREFERENCES = "{00000000-0000-0000-0000-000000000000}"
PREF_REGISTRY = "{B087BE9D-ED37-454F-AF9C-04291E351182}"
PREF_REGISTRY_TOOL = "{BEE07A6A-EC9F-4659-B8C9-0B1937907C83}"
PREF_DRIVES = "{5794DAFD-BE60-433F-88A2-1A31939AC01F}"
PREF_DRIVES_TOOL = "{2EA1A81B-48E5-45E9-8BB7-A6E3AC170006}"
PREF_SHORTCUTS = "{C418DD9D-0D14-4EFB-8FBF-CFE535C8FAC7}"
PREF_SHORTCUTS_TOOL = "{CEFFA6E2-E3BD-421B-852C-6F6A79A59BC1}"
PREF_PRINTERS = "{BC75B1ED-5833-4858-9BB8-CBF0B166DF9D}"
PREF_PRINTERS_TOOL = "{A8C42CEA-CDB8-4388-97F4-5831F933DA84}"
PREF_ENVIRONMENT = "{0E28E245-9368-4853-AD84-6DA3BA35BB75}"
PREF_ENVIRONMENT_TOOL = "{35141B6B-498A-4CC7-AD59-CEF93D89B2CE}"


def ext_list(groups):
    """gPC...ExtensionNames: one [{extension}{tool}...] group per extension,
    sorted by GUID as the editor writes them."""
    out = ""
    for cse in sorted(groups, key=str.upper):
        out += "[" + cse + "".join(sorted(groups[cse], key=str.upper)) + "]"
    return out


def version(user, machine):
    return (user << 16) | machine


# ---- File formats ----

CRLF = "\r\n"


def utf16_text(lines):
    """An INI-style file as Windows writes GptTmpl.inf, scripts.ini and
    Fdeploy.ini: UTF-16LE with a byte-order mark, CR LF."""
    return b"\xff\xfe" + (CRLF.join(lines) + CRLF).encode("utf-16-le")


def ansi_text(lines):
    return (CRLF.join(lines) + CRLF).encode("cp1252")


REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD = 1, 2, 3, 4, 7, 11


def preg(entries):
    """Registry.pol: "PReg", version 1, then [key;value;type;size;data] per
    value, every bracket, separator and text in UTF-16LE."""
    def u(text):
        return text.encode("utf-16-le")
    out = b"PReg" + struct.pack("<I", 1)
    for key, name, kind, value in entries:
        if kind in (REG_SZ, REG_EXPAND_SZ):
            data = u(value) + b"\0\0"
        elif kind == REG_MULTI_SZ:
            data = b"".join(u(v) + b"\0\0" for v in value) + b"\0\0"
        elif kind == REG_DWORD:
            data = struct.pack("<I", value)
        elif kind == REG_QWORD:
            data = struct.pack("<Q", value)
        else:
            data = bytes(value)
        out += u("[") + u(key) + b"\0\0" + u(";") + u(name) + b"\0\0" + u(";") + struct.pack("<I", kind) + u(";") + \
            struct.pack("<I", len(data)) + u(";") + data + u("]")
    return out


def aas(product, package):
    """An application advertisement script, as far as its fixed header and
    the first two texts go: the product name at offset 60 after its 16-bit
    length at 58, then the package path after its own length; the rest of
    the script (the product's registration records) follows."""
    header = bytearray(58)
    header[0:4] = struct.pack("<I", 0x00010006)  # script version 1.6
    header[4:8] = struct.pack("<I", 0x00000002)  # advertise
    header[8:12] = struct.pack("<I", 1033)       # language
    header[12:16] = struct.pack("<I", 1)         # platform x86
    name = product.encode("cp1252")
    path = package.encode("cp1252")
    body = struct.pack("<H", len(name)) + name + struct.pack("<H", len(path)) + path
    records = b""
    for text in ("ProductCode={6F2A9E11-8C4D-4B7A-9E3F-1D2C5B8A7F40}", "PackageCode={0B7D3C52-4E1A-4F96-8A2B-3C9E5D7F1A64}",
                 "Publisher=Morvit Software", "Version=3.2.0.118", "Transforms="):
        t = text.encode("cp1252")
        records += struct.pack("<H", len(t)) + t
    data = bytes(header) + body + records
    return data + b"\0" * max(0, 1024 - len(data))


def gpt_ini(ver):
    return ansi_text(["[General]", "Version=%d" % ver, "displayName=New Group Policy Object"])


def xml(text):
    return ('<?xml version="1.0" encoding="utf-8"?>\r\n' + text).encode("utf-8")


def pref_item(tag, clsid, name, uid, changed, properties, filters="", extra="", status=None, image=0):
    attrs = ('<%s clsid="%s" name="%s" status="%s" image="%d" changed="%s" uid="%s"%s>'
             % (tag, clsid, name, status if status is not None else name, image, changed, uid, extra))
    return attrs + "<Properties %s/>" % properties + ("<Filters>%s</Filters>" % filters if filters else "") + "</%s>" % tag


def group_filter(sid, name, bool_="AND", not_="0", user=True):
    return ('<FilterGroup bool="%s" not="%s" name="%s" sid="%s" userContext="%d" primaryGroup="0" localGroup="0"/>'
            % (bool_, not_, name, sid, 1 if user else 0))


# ---- The GPOs ----

def gpos(sids):
    """One entry per GPO: key (state.env GPO_<key>), fixed GUID, name,
    flags (1 user part disabled, 2 machine part disabled), directory
    version and the version its GPT.INI holds, extension lists, WMI filter,
    security filtering (allow: only these groups apply it; deny: these may
    not), and its files (path below the GPO folder, bytes)."""
    netbios = "MORVITDOM"
    g = []

    # Enforced at the head office: every computer and user below it.
    g.append(dict(
        key="BASELINE", guid="{3B9F2C1E-7A4D-4E8B-9C61-0D2E4F6A8B10}", name="Workstation Baseline", flags=0,
        version=version(3, 7),
        machine_ext=ext_list({ADM: [ADM_MACHINE_TOOL], DISK_QUOTA: [ADM_MACHINE_TOOL], SECURITY: [SECURITY_TOOL],
                              SCRIPTS: [SCRIPTS_MACHINE_TOOL], PREFERENCES: [PREF_REGISTRY_TOOL, PREF_ENVIRONMENT_TOOL],
                              PREF_REGISTRY: [PREF_REGISTRY_TOOL], PREF_ENVIRONMENT: [PREF_ENVIRONMENT_TOOL]}),
        user_ext=ext_list({ADM: [ADM_USER_TOOL]}),
        files=lambda ctx: {
            "Machine/Registry.pol": preg([
                ("Software\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU", "NoAutoUpdate", REG_DWORD, 0),
                ("Software\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU", "AUOptions", REG_DWORD, 4),
                ("Software\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU", "ScheduledInstallDay", REG_DWORD, 0),
                ("Software\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU", "ScheduledInstallTime", REG_DWORD, 3),
                ("Software\\Policies\\Microsoft\\Windows\\EventLog\\Application", "MaxSize", REG_DWORD, 65536),
                ("Software\\Policies\\Microsoft\\Windows\\EventLog\\Application", "File", REG_EXPAND_SZ,
                 "%SystemRoot%\\Logs\\Application.evtx"),
                ("Software\\Policies\\Microsoft\\Windows\\System", "**del.EnableSmartScreen", REG_SZ, " "),
                ("Software\\Policies\\Microsoft\\Windows NT\\Terminal Services", "fDenyTSConnections", REG_DWORD, 0),
                ("Software\\Policies\\Microsoft\\Windows NT\\DNSClient", "SearchList", REG_MULTI_SZ,
                 ["morvitdom.test", "branches.morvitdom.test"]),
                ("Software\\Policies\\Microsoft\\Windows NT\\DiskQuota", "Enable", REG_DWORD, 1),
                ("Software\\Policies\\Microsoft\\Windows NT\\DiskQuota", "Limit", REG_DWORD, 20),
                ("Software\\Policies\\Microsoft\\Windows NT\\DiskQuota", "LimitUnits", REG_DWORD, 4),
                ("Software\\Policies\\Microsoft\\Windows NT\\DiskQuota", "Enforce", REG_DWORD, 0),
            ]),
            "Machine/Microsoft/Windows NT/SecEdit/GptTmpl.inf": utf16_text([
                "[Unicode]", "Unicode=yes",
                "[System Access]", "MinimumPasswordAge = 1", "MaximumPasswordAge = 90", "MinimumPasswordLength = 12",
                "PasswordComplexity = 1", "PasswordHistorySize = 24", "LockoutBadCount = 5", "ResetLockoutCount = 30",
                "LockoutDuration = 30", "EnableGuestAccount = 0",
                "[Event Audit]", "AuditLogonEvents = 3", "AuditAccountLogon = 3", "AuditPolicyChange = 1",
                "[Registry Values]",
                "MACHINE\\System\\CurrentControlSet\\Control\\Lsa\\LimitBlankPasswordUse=4,1",
                "MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\\LegalNoticeCaption=1,\"Morvit\"",
                "MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\\LegalNoticeText=7,"
                "Authorised use only.,Activity is logged.",
                "[Privilege Rights]",
                "SeRemoteInteractiveLogonRight = *S-1-5-32-544,*%s" % ctx["sids"]["Helpdesk"],
                "SeDenyNetworkLogonRight = *S-1-5-32-546",
                "SeShutdownPrivilege = *S-1-5-32-544,*S-1-5-32-545",
                "[Group Membership]",
                "*S-1-5-32-544__Memberof =", "*S-1-5-32-544__Members = *%s" % ctx["sids"]["Helpdesk"],
                "[Service General Setting]",
                "\"Spooler\",2,\"D:AR(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWLOCRRC;;;IU)\"",
                "[Registry Keys]",
                "\"MACHINE\\SOFTWARE\\Morvit\",0,\"D:PAR(A;CI;KA;;;BA)(A;CI;KA;;;SY)(A;CI;KR;;;BU)\"",
                "[File Security]",
                "\"%SystemRoot%\\System32\\drivers\\etc\",2,\"D:PAR(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)\"",
                "[Version]", "signature=\"$CHICAGO$\"", "Revision=1",
            ]),
            "Machine/Scripts/scripts.ini": utf16_text([
                "", "[Startup]", "0CmdLine=\\\\%s\\NETLOGON\\inventory.cmd" % ctx["dns"], "0Parameters=/quiet",
                "1CmdLine=sync-time.cmd", "1Parameters=",
                "[Shutdown]", "0CmdLine=clear-temp.cmd", "0Parameters=/all",
            ]),
            "Machine/Scripts/Startup/sync-time.cmd": ansi_text(["@echo off", "w32tm /resync /nowait"]),
            "Machine/Scripts/Shutdown/clear-temp.cmd": ansi_text(["@echo off", "del /q /s %SystemRoot%\\Temp\\*"]),
            "Machine/Preferences/Registry/Registry.xml": xml(
                '<RegistrySettings clsid="{A3CCFC41-DFDB-43a5-8D26-0FE8B954DA51}">'
                + pref_item("Registry", "{9CD4B2F4-923D-47f5-A062-E897DD1DAD50}", "SupportPhone",
                            "{5E1B9C07-2A4F-4D83-B6E2-9F0C3A7D1E52}", "2025-11-05 08:14:02",
                            'action="U" displayDecimal="0" default="0" hive="HKEY_LOCAL_MACHINE" '
                            'key="SOFTWARE\\Morvit\\Support" name="SupportPhone" type="REG_SZ" value="+33 4 72 00 10 10"',
                            image=7)
                + '<Collection clsid="{53B533F5-224C-47e3-B01B-CA3B3F3FF4BF}" name="Inventory" '
                  'changed="2025-11-05 08:16:40" uid="{8A4C2E60-1B7D-4F39-A5C8-0E6D2B9F3A71}">'
                + pref_item("Registry", "{9CD4B2F4-923D-47f5-A062-E897DD1DAD50}", "ScanIntervalHours",
                            "{C2D7E913-6F0A-4B58-8E1C-4A9B3D7F2E06}", "2025-11-05 08:16:40",
                            'action="R" displayDecimal="1" default="0" hive="HKEY_LOCAL_MACHINE" '
                            'key="SOFTWARE\\Morvit\\Inventory" name="ScanIntervalHours" type="REG_DWORD" value="0000000C"',
                            image=17,
                            filters='<FilterOs bool="AND" not="0" class="NT" version="WIN10" type="NE" edition="NE" sp="NE"/>'
                                    '<FilterOs bool="OR" not="0" class="NT" version="WIN11" type="NE" edition="NE" sp="NE"/>')
                + pref_item("Registry", "{9CD4B2F4-923D-47f5-A062-E897DD1DAD50}", "LegacyAgent",
                            "{F47A0C35-9D2B-4E61-B8F3-7C1E5A2D9B84}", "2025-11-05 08:17:12",
                            'action="D" displayDecimal="0" default="0" hive="HKEY_LOCAL_MACHINE" '
                            'key="SOFTWARE\\Morvit\\Inventory" name="LegacyAgent" type="REG_SZ" value=""',
                            image=8, extra=' removePolicy="1"')
                + '</Collection></RegistrySettings>'),
            "Machine/Preferences/EnvironmentVariables/EnvironmentVariables.xml": xml(
                '<EnvironmentVariables clsid="{BF141A63-327B-438a-B9BF-2C188F13B7AD}">'
                + pref_item("EnvironmentVariable", "{78570023-8373-4a19-BA80-2F150738EA19}", "MORVIT_SITE",
                            "{2B6E8F14-7C3A-4D95-A0E7-5F1B9C3D8A26}", "2025-11-05 08:20:31",
                            'action="U" name="MORVIT_SITE" value="%LOGONSERVER%" user="0" partial="0"',
                            status="MORVIT_SITE = %LOGONSERVER%", image=2,
                            filters='<FilterIpRange bool="AND" not="0" min="10.20.0.1" max="10.20.255.254" useIPv6="0"/>')
                + '</EnvironmentVariables>'),
            # The template the GPO was edited with, for View via ADM: its
            # Admin Template and Disk Quota rows, as the editor keeps it.
            "Adm/baseline.adm": utf16_text([
                "; Morvit workstation baseline",
                "CLASS MACHINE",
                "CATEGORY !!WindowsComponents",
                "\tCATEGORY !!WindowsUpdateCat",
                "\t\tKEYNAME \"Software\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU\"",
                "\t\tPOLICY !!AutoUpdateCfg",
                "\t\t\tEXPLAIN !!AutoUpdateCfg_Help",
                "\t\t\tVALUENAME \"NoAutoUpdate\"",
                "\t\t\tVALUEON NUMERIC 0",
                "\t\t\tVALUEOFF NUMERIC 1",
                "\t\t\tPART !!AutoUpdateMode DROPDOWNLIST REQUIRED",
                "\t\t\t\tVALUENAME \"AUOptions\"",
                "\t\t\t\tITEMLIST",
                "\t\t\t\t\tNAME !!AutoUpdateMode_Notify VALUE NUMERIC 2",
                "\t\t\t\t\tNAME !!AutoUpdateMode_Download VALUE NUMERIC 3 DEFAULT",
                "\t\t\t\t\tNAME !!AutoUpdateMode_Auto VALUE NUMERIC 4",
                "\t\t\t\tEND ITEMLIST",
                "\t\t\tEND PART",
                "\t\t\tPART !!AutoUpdateSchDay NUMERIC VALUENAME \"ScheduledInstallDay\" MIN 0 MAX 7 DEFAULT 0 END PART",
                "\t\t\tPART !!AutoUpdateSchTime NUMERIC VALUENAME \"ScheduledInstallTime\" MIN 0 MAX 23 DEFAULT 3 END PART",
                "\t\tEND POLICY",
                "\tEND CATEGORY",
                "\tCATEGORY !!ExplorerCat",
                "\t\tKEYNAME \"Software\\Policies\\Microsoft\\Windows\\System\"",
                "\t\tPOLICY !!SmartScreen",
                "\t\t\tEXPLAIN !!SmartScreen_Help",
                "\t\t\tVALUENAME \"EnableSmartScreen\"",
                "\t\t\tVALUEON NUMERIC 1",
                "\t\t\tVALUEOFF DELETE",
                "\t\tEND POLICY",
                "\tEND CATEGORY",
                "END CATEGORY",
                "",
                "CATEGORY !!SystemCat",
                "\tCATEGORY !!DiskQuotaCat",
                "\t\tKEYNAME \"Software\\Policies\\Microsoft\\Windows NT\\DiskQuota\"",
                "\t\tPOLICY !!DQ_Enable",
                "\t\t\tEXPLAIN !!DQ_Enable_Help",
                "\t\t\tVALUENAME \"Enable\"",
                "\t\t\tVALUEON NUMERIC 1",
                "\t\t\tVALUEOFF NUMERIC 0",
                "\t\tEND POLICY",
                "\t\tPOLICY !!DQ_Limit",
                "\t\t\tPART !!DQ_LimitValue NUMERIC VALUENAME \"Limit\" MIN 1 MAX 999 DEFAULT 100 REQUIRED END PART",
                "\t\t\tPART !!DQ_LimitUnits DROPDOWNLIST REQUIRED VALUENAME \"LimitUnits\"",
                "\t\t\t\tITEMLIST",
                "\t\t\t\t\tNAME \"KB\" VALUE NUMERIC 1",
                "\t\t\t\t\tNAME \"MB\" VALUE NUMERIC 2 DEFAULT",
                "\t\t\t\t\tNAME \"GB\" VALUE NUMERIC 3",
                "\t\t\t\t\tNAME \"TB\" VALUE NUMERIC 4",
                "\t\t\t\tEND ITEMLIST",
                "\t\t\tEND PART",
                "\t\tEND POLICY",
                "\t\tPOLICY !!DQ_Enforce",
                "\t\t\tVALUENAME \"Enforce\"",
                "\t\t\tVALUEON NUMERIC 1",
                "\t\t\tVALUEOFF NUMERIC 0",
                "\t\tEND POLICY",
                "\tEND CATEGORY",
                "END CATEGORY",
                "",
                "[strings]",
                "WindowsComponents=\"Windows Components\"",
                "WindowsUpdateCat=\"Windows Update\"",
                "AutoUpdateCfg=\"Configure Automatic Updates\"",
                "AutoUpdateCfg_Help=\"Sets how this computer receives its updates.\"",
                "AutoUpdateMode=\"Configure automatic updating:\"",
                "AutoUpdateMode_Notify=\"2 - Notify for download and notify for install\"",
                "AutoUpdateMode_Download=\"3 - Auto download and notify for install\"",
                "AutoUpdateMode_Auto=\"4 - Auto download and schedule the install\"",
                "AutoUpdateSchDay=\"Scheduled install day (0 = every day):\"",
                "AutoUpdateSchTime=\"Scheduled install time:\"",
                "ExplorerCat=\"File Explorer\"",
                "SmartScreen=\"Configure Windows SmartScreen\"",
                "SmartScreen_Help=\"Warns before an unrecognised program downloaded from the Internet runs.\"",
                "SystemCat=\"System\"",
                "DiskQuotaCat=\"Disk Quotas\"",
                "DQ_Enable=\"Enable disk quotas\"",
                "DQ_Enable_Help=\"Turns disk quota management on for the NTFS volumes of the computer.\"",
                "DQ_Limit=\"Default quota limit and warning level\"",
                "DQ_LimitValue=\"Default quota limit:\"",
                "DQ_LimitUnits=\"Units:\"",
                "DQ_Enforce=\"Enforce disk quota limit\"",
            ]),
            "User/Registry.pol": preg([
                ("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", "NoRun", REG_DWORD, 1),
                ("Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop", "ScreenSaveActive", REG_SZ, "1"),
                ("Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop", "ScreenSaverIsSecure", REG_SZ, "1"),
                ("Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop", "ScreenSaveTimeOut", REG_SZ, "600"),
            ]),
        }))

    # Finance keeps its own desktop: inheritance blocked, only Finance Staff
    # apply it, and its machine part is switched off.
    g.append(dict(
        key="FINANCE", guid="{8D41E7B2-5C0F-4A93-B2D6-1E7F3A9C5B20}", name="Finance Desktop", flags=2,
        version=version(5, 0), allow=["Finance Staff"],
        user_ext=ext_list({ADM: [ADM_USER_TOOL], FOLDER_REDIRECTION: [FOLDER_REDIRECTION_TOOL],
                           SCRIPTS: [SCRIPTS_USER_TOOL]}),
        files=lambda ctx: {
            "User/Registry.pol": preg([
                ("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", "NoDriveTypeAutoRun", REG_DWORD, 255),
                ("Software\\Policies\\Microsoft\\Office\\16.0\\Excel\\Options", "DefaultPath", REG_EXPAND_SZ,
                 "%HOMESHARE%\\Finance"),
                ("Software\\Policies\\Microsoft\\Windows\\Explorer", "NoPreviousVersionsPage", REG_DWORD, 1),
            ]),
            "User/Documents & Settings/Fdeploy.ini": utf16_text([
                "[FolderStatus]", "My Documents=11", "Desktop=31", "Favorites=1",
                "[My Documents]", "%s=\\\\fs01.%s\\Finance$\\%%USERNAME%%\\Documents" % (ctx["sids"]["Finance Staff"], ctx["dns"]),
                "%s=\\\\fs01.%s\\Audit$\\%%USERNAME%%\\Documents" % (ctx["sids"]["Payroll Auditors"], ctx["dns"]),
                "[Desktop]", "%s=\\\\fs01.%s\\Finance$\\%%USERNAME%%\\Desktop" % (ctx["sids"]["Finance Staff"], ctx["dns"]),
            ]),
            "User/Scripts/scripts.ini": utf16_text([
                "", "[Logon]", "0CmdLine=map-finance.vbs", "0Parameters=",
                "[Logoff]", "0CmdLine=\\\\%s\\NETLOGON\\logoff-audit.cmd" % ctx["dns"], "0Parameters=finance",
            ]),
            "User/Scripts/Logon/map-finance.vbs": ansi_text([
                'Set net = CreateObject("WScript.Network")',
                'net.MapNetworkDrive "F:", "\\\\fs01.%s\\Finance$"' % ctx["dns"]]),
        }))

    # Payroll computers get the payroll client; its user part is switched
    # off although it still holds user settings.
    g.append(dict(
        key="PAYROLL", guid="{C5A03F98-2E6B-47D1-9F4A-8B0C2D6E1F37}", name="Payroll Lockdown", flags=1,
        version=version(2, 4), deny=["Payroll Auditors"],
        machine_ext=ext_list({SECURITY: [SECURITY_TOOL], SOFTWARE: [SOFTWARE_MACHINE_TOOL]}),
        user_ext=ext_list({ADM: [ADM_USER_TOOL]}),
        files=lambda ctx: {
            "Machine/Applications/{6F2A9E11-8C4D-4B7A-9E3F-1D2C5B8A7F40}.aas":
                aas("Morvit Payroll Client 3.2", "\\\\%s\\Software\\Payroll\\PayrollClient.msi" % ctx["dns"]),
            "Machine/Microsoft/Windows NT/SecEdit/GptTmpl.inf": utf16_text([
                "[Unicode]", "Unicode=yes",
                "[Registry Values]",
                "MACHINE\\System\\CurrentControlSet\\Services\\USBSTOR\\Start=4,4",
                "MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\\InactivityTimeoutSecs=4,300",
                "[Privilege Rights]",
                "SeInteractiveLogonRight = *S-1-5-32-544,*%s" % ctx["sids"]["Finance Staff"],
                "[Version]", "signature=\"$CHICAGO$\"", "Revision=1",
            ]),
            "User/Registry.pol": preg([
                ("Software\\Policies\\Microsoft\\Windows\\System", "DisableCMD", REG_DWORD, 1),
                ("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "DisableTaskMgr", REG_DWORD, 1),
            ]),
        }))

    # Kiosk terminals: loopback in replace mode, a WMI filter, user
    # shortcuts that only kiosk computers get.
    g.append(dict(
        key="KIOSK", guid="{1E6B8D30-4F2C-4A75-8E91-3C5D7B9F0A42}", name="Kiosk Lockdown", flags=0,
        version=version(4, 2), wmi=True,
        machine_ext=ext_list({ADM: [ADM_MACHINE_TOOL]}),
        user_ext=ext_list({ADM: [ADM_USER_TOOL], PREFERENCES: [PREF_SHORTCUTS_TOOL], PREF_SHORTCUTS: [PREF_SHORTCUTS_TOOL]}),
        files=lambda ctx: {
            "Machine/Registry.pol": preg([
                ("Software\\Policies\\Microsoft\\Windows\\System", "UserPolicyMode", REG_DWORD, 2),
                ("Software\\Policies\\Microsoft\\Windows\\Personalization", "NoLockScreen", REG_DWORD, 1),
            ]),
            "User/Registry.pol": preg([
                ("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", "NoControlPanel", REG_DWORD, 1),
                ("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", "NoViewContextMenu", REG_DWORD, 1),
                ("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", "RestrictRun", REG_DWORD, 1),
                ("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\RestrictRun", "1", REG_SZ, "msedge.exe"),
            ]),
            "User/Preferences/Shortcuts/Shortcuts.xml": xml(
                '<Shortcuts clsid="{872ECB34-B2EC-401b-A585-D32574AA90EE}">'
                + pref_item("Shortcut", "{4F2F7C55-2790-433e-8127-0739D1CFA327}", "Visitor Portal",
                            "{9C3E5A71-0D8B-4F26-A4E9-6B2D8F0C1A53}", "2025-11-06 14:02:19",
                            'pidl="" targetType="URL" action="U" comment="" shortcutKey="0" startIn="" arguments="" '
                            'iconIndex="0" targetPath="https://portal.morvitdom.test/visitors" iconPath="" window="" '
                            'shortcutPath="%DesktopDir%\\Visitor Portal"',
                            image=2,
                            filters='<FilterComputer bool="AND" not="0" type="NETBIOS" name="KIOSK*"/>'
                                    + group_filter(ctx["sids"]["Kiosk Computers"], "%s\\Kiosk Computers" % netbios, user=False)
                                    + '<FilterCollection bool="AND" not="1" name="">'
                                      '<FilterTime bool="AND" not="0" begin="22:00:00" end="06:00:00"/></FilterCollection>')
                + '</Shortcuts>'),
        }))

    # Sales drive maps and printers from Preferences; its machine version
    # was raised once although it holds no machine settings.
    g.append(dict(
        key="SALES", guid="{6A2F4C81-9B3E-4D07-A5C6-2F8E0B4D7C19}", name="Sales Drive Maps", flags=0,
        version=version(6, 1),
        user_ext=ext_list({PREFERENCES: [PREF_DRIVES_TOOL], PREF_DRIVES: [PREF_DRIVES_TOOL]}),
        files=lambda ctx: {
            "User/Preferences/Drives/Drives.xml": xml(
                '<Drives clsid="{8FDDCC1A-0C3C-43cd-A6B4-71A6DF20DA8C}">'
                + pref_item("Drive", "{935D1B74-9CB8-4e3c-9914-7DD559B7A417}", "S:",
                            "{4D8A1F62-3C9E-4B07-9A5D-E1F7C3B8206A}", "2025-11-07 10:41:55",
                            'action="U" thisDrive="NOCHANGE" allDrives="NOCHANGE" userName="" '
                            'path="\\\\fs01.morvitdom.test\\Sales" label="Sales" persistent="1" useLetter="1" letter="S"',
                            image=2, extra=' bypassErrors="1"',
                            filters=group_filter(ctx["sids"]["Sales Staff"], "%s\\Sales Staff" % netbios))
                + pref_item("Drive", "{935D1B74-9CB8-4e3c-9914-7DD559B7A417}", "T:",
                            "{B1E7093C-5A2D-4F68-8C4B-0D9E6F3A7B25}", "2025-11-07 10:44:03",
                            'action="R" thisDrive="HIDE" allDrives="NOCHANGE" userName="" '
                            'path="\\\\fs01.morvitdom.test\\Tenders" label="Tenders" persistent="0" useLetter="1" letter="T"',
                            image=1, extra=' bypassErrors="1"',
                            filters='<FilterOrgUnit bool="AND" not="0" name="OU=Laptops,OU=Sales,OU=Head Office,DC=morvitdom,DC=test" '
                                    'userContext="0" directMember="0"/>'
                                    '<FilterPortable bool="AND" not="0" unknown="0" docked="0" undocked="1"/>')
                + '</Drives>'),
        }))

    # Branch printers: disabled at Lyon, active at Porto. Its machine side
    # carries a registry value written by the PolicyMaker editor.
    g.append(dict(
        key="PRINTERS", guid="{F0C28B5D-7E14-4A9F-B3D8-5A6C1E0F9B73}", name="Branch Printers", flags=0,
        version=version(2, 1),
        machine_ext=ext_list({POLICY_MAKER: []}),
        user_ext=ext_list({PREFERENCES: [PREF_PRINTERS_TOOL], PREF_PRINTERS: [PREF_PRINTERS_TOOL]}),
        files=lambda ctx: {
            "Machine/PolicyMaker/Registry.XML": xml(
                '<RegistrySettings clsid="{A3CCFC41-DFDB-43a5-8D26-0FE8B954DA51}">\r\n'
                '<Registry clsid="{9CD4B2F4-923D-47f5-A062-E897DD1DAD50}" name="DefaultPrinterMode" status="DefaultPrinterMode" '
                'image="12" changed="2025-11-08 09:03:27" uid="{3E9D1B57-0A6C-4F82-B7E4-1C5A8D2F6E90}">'
                '<Properties action="U" displayDecimal="1" default="0" hive="HKEY_LOCAL_MACHINE" '
                'key="SOFTWARE\\Morvit\\Printing" name="DefaultPrinterMode" type="REG_DWORD" value="00000002"/>'
                '</Registry>\r\n'
                '<Registry clsid="{9CD4B2F4-923D-47f5-A062-E897DD1DAD50}" name="SpoolCleanup" status="SpoolCleanup" '
                'image="7" changed="2025-11-08 09:04:10" uid="{7A2C4E96-1D3B-4F05-8E6A-9B0D2C5F7E13}">'
                '<Properties action="D" displayDecimal="0" default="0" hive="HKEY_LOCAL_MACHINE" '
                'key="SOFTWARE\\Morvit\\Printing" name="SpoolCleanup" type="REG_SZ" value=""/>'
                '</Registry>\r\n</RegistrySettings>'),
            "User/Preferences/Printers/Printers.xml": xml(
                '<Printers clsid="{1F577D12-3D1B-471e-A1B7-060317597B9C}">'
                + pref_item("SharedPrinter", "{9A5E9697-9095-436d-A0EE-4D128FDFBCE5}", "LYON-2F-COLOR",
                            "{0E5B7D29-4C1A-4F83-96B2-D8A3E1C7F504}", "2025-11-08 09:10:48",
                            'action="U" comment="Second floor, colour" path="\\\\print01.morvitdom.test\\LYON-2F-COLOR" '
                            'location="Lyon 2F" default="1" skipLocal="1" deleteAll="0" persistent="0" deleteMaps="0" port=""',
                            image=2,
                            filters='<FilterSite bool="AND" not="0" name="Lyon"/>')
                + pref_item("SharedPrinter", "{9A5E9697-9095-436d-A0EE-4D128FDFBCE5}", "PORTO-1F",
                            "{5C1F3A84-6E2D-4B97-A0C5-7D9E2B4F1A68}", "2025-11-08 09:12:30",
                            'action="U" comment="" path="\\\\print01.morvitdom.test\\PORTO-1F" '
                            'location="Porto 1F" default="0" skipLocal="0" deleteAll="0" persistent="0" deleteMaps="0" port=""',
                            image=2,
                            filters='<FilterSite bool="AND" not="0" name="Porto"/>'
                                    '<FilterLanguage bool="AND" not="0" language="2070" systemLocale="0" displayLanguage="0" '
                                    'userLocale="1" locale="2070" native="0"/>')
                + '</Printers>'),
        }))

    # Internet Explorer maintenance for the Lyon site.
    g.append(dict(
        key="BROWSER", guid="{2C7E9A14-0B5D-4F38-9E62-A4D1C8B3F057}", name="Lyon Browser Settings", flags=0,
        version=version(3, 0),
        user_ext=ext_list({IE_MAINTENANCE: [IE_MAINTENANCE_TOOL]}),
        files=lambda ctx: {
            "User/MICROSOFT/IEAK/install.ins": ansi_text([
                "[Branding]", "Language Locale=en", "Wizard_Version=6.00.2900.5512", "Custom Key=MORVIT",
                "Company Name=Morvit", "Type=2", "Platform=2", "NoClear=1",
                "[URL]", "Home_Page=https://intranet.morvitdom.test/lyon", "Search_Page=https://search.morvitdom.test/",
                "AutoConfig=0", "NoWelcome=1",
                "[Proxy]", "HTTP_Proxy_Server=proxy-lyon.morvitdom.test:8080", "Proxy_Override=<local>;*.morvitdom.test",
                "Use_Same_Proxy=1", "Proxy_Enable=1",
                "[Favorites]", "Title1=Morvit Intranet.url", "Url1=https://intranet.morvitdom.test/",
                "Title2=Lyon Canteen.url", "Url2=https://intranet.morvitdom.test/lyon/canteen",
                "[FavoritesEx]", "NoFavorites=0",
                "[Window Title]", "Window_Title_CN=Morvit Lyon", "Window_Title=Microsoft Internet Explorer provided by Morvit Lyon",
                "[Security Imports]", "ImportSecZones=0", "ImportRatings=0", "ImportAuthCode=0",
                "[ExtRegInf]", "ConnectionSettings=*,connect.inf,DefaultInstall",
            ]),
        }))

    # An old remote installation policy, switched off and linked nowhere.
    g.append(dict(
        key="LEGACY", guid="{9B4D6F02-3A8C-4E71-B5E9-0C2F7D1A8E64}", name="Legacy Remote Install", flags=3,
        version=version(1, 2),
        machine_ext=ext_list({ADM: [ADM_MACHINE_TOOL]}),
        user_ext=ext_list({REMOTE_INSTALL: [REMOTE_INSTALL_TOOL]}),
        files=lambda ctx: {
            "Machine/Registry.pol": preg([
                ("Software\\Policies\\Microsoft\\Windows\\NetCache", "Enabled", REG_DWORD, 0),
                ("Software\\Policies\\Microsoft\\Windows\\NetCache", "PurgeAtLogoff", REG_QWORD, 1),
            ]),
            "User/Microsoft/RemoteInstall/OSCfilter.ini": ansi_text([
                "[choice]", "Automatic=0", "Custom=2", "Restart=1", "Tools=0",
            ]),
        }))

    # Created for the web servers and never filled.
    g.append(dict(
        key="EMPTY", guid="{4F8A0C26-D1B7-4935-8A3E-6B9C2E5D0F71}", name="Web Server Settings", flags=0,
        version=version(0, 0), files=lambda ctx: {}))

    # The directory's version is ahead of the SYSVOL copy: the last edit has
    # not reached this controller's files.
    g.append(dict(
        key="MISMATCH", guid="{D7E1A593-6C0B-4F24-9D85-3A2B7E4C1F08}", name="Server Hardening", flags=0,
        version=version(0, 5), gpt_version=version(0, 4),
        machine_ext=ext_list({SECURITY: [SECURITY_TOOL]}),
        files=lambda ctx: {
            "Machine/Microsoft/Windows NT/SecEdit/GptTmpl.inf": utf16_text([
                "[Unicode]", "Unicode=yes",
                "[System Access]", "LSAAnonymousNameLookup = 0", "ForceLogoffWhenHourExpire = 1",
                "[Registry Values]",
                "MACHINE\\System\\CurrentControlSet\\Control\\Lsa\\RestrictAnonymous=4,1",
                "MACHINE\\System\\CurrentControlSet\\Services\\LanManServer\\Parameters\\RequireSecuritySignature=4,1",
                "[Service General Setting]", "\"RemoteRegistry\",4,\"\"",
                "[Version]", "signature=\"$CHICAGO$\"", "Revision=1",
            ]),
        }))

    # Replaced by the Lyon browser settings, kept but no longer linked.
    g.append(dict(
        key="RETIRED", guid="{0A5C7E38-B2D4-4F61-8C97-E3F1A6D2B845}", name="Retired Proxy Settings", flags=0,
        version=version(2, 0),
        user_ext=ext_list({ADM: [ADM_USER_TOOL]}),
        files=lambda ctx: {
            "User/Registry.pol": preg([
                ("Software\\Policies\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "ProxySettingsPerUser",
                 REG_DWORD, 0),
                ("Software\\Policies\\Microsoft\\Internet Explorer\\Control Panel", "Proxy", REG_DWORD, 1),
            ]),
        }))
    for gpo in g:
        gpo.setdefault("gpt_version", gpo["version"])
    return g


# The two GPOs provisioning made, with the settings Windows gives them;
# provisioning lists extensions for them but writes no files.
DEFAULT_DOMAIN_POLICY = "{31B2F340-016D-11D2-945F-00C04FB984F9}"
DEFAULT_DC_POLICY = "{6AC1786C-016F-11D2-945F-00C04FB984F9}"


def defaults():
    return [
        dict(guid=DEFAULT_DOMAIN_POLICY, version=version(0, 1), machine_ext=ext_list({SECURITY: [SECURITY_TOOL]}),
             files=lambda ctx: {"Machine/Microsoft/Windows NT/SecEdit/GptTmpl.inf": utf16_text([
                 "[Unicode]", "Unicode=yes",
                 "[System Access]", "MinimumPasswordAge = 1", "MaximumPasswordAge = 42", "MinimumPasswordLength = 7",
                 "PasswordComplexity = 1", "PasswordHistorySize = 24", "LockoutBadCount = 0",
                 "RequireLogonToChangePassword = 0", "ForceLogoffWhenHourExpire = 0", "ClearTextPassword = 0",
                 "LSAAnonymousNameLookup = 0",
                 "[Kerberos Policy]", "MaxTicketAge = 10", "MaxRenewAge = 7", "MaxServiceAge = 600", "MaxClockSkew = 5",
                 "TicketValidateClient = 1",
                 "[Registry Values]",
                 "MACHINE\\System\\CurrentControlSet\\Control\\Lsa\\NoLMHash=4,1",
                 "[Version]", "signature=\"$CHICAGO$\"", "Revision=1",
             ])}),
        dict(guid=DEFAULT_DC_POLICY, version=version(0, 1), machine_ext=ext_list({SECURITY: [SECURITY_TOOL]}),
             files=lambda ctx: {"Machine/Microsoft/Windows NT/SecEdit/GptTmpl.inf": utf16_text([
                 "[Unicode]", "Unicode=yes",
                 "[Registry Values]",
                 "MACHINE\\System\\CurrentControlSet\\Services\\NTDS\\Parameters\\LDAPServerIntegrity=4,1",
                 "MACHINE\\System\\CurrentControlSet\\Services\\Netlogon\\Parameters\\RequireSignOrSeal=4,1",
                 "[Privilege Rights]",
                 "SeMachineAccountPrivilege = *S-1-5-11",
                 "SeNetworkLogonRight = *S-1-1-0,*S-1-5-11,*S-1-5-32-544,*S-1-5-32-554,*S-1-5-9",
                 "SeBackupPrivilege = *S-1-5-32-544,*S-1-5-32-549,*S-1-5-32-551",
                 "[Version]", "signature=\"$CHICAGO$\"", "Revision=1",
             ])}),
    ]


# Containers below the domain root (empty: the root itself) and their links
# in gPLink order; each link (GPO key or GUID, options: 1 disabled, 2 enforced).
def links(by_key):
    def k(key, options=0):
        return (by_key[key]["guid"], options)
    return [
        ("OU=Head Office", [k("BASELINE", 2)]),
        ("OU=Finance,OU=Head Office", [k("FINANCE")]),
        ("OU=Payroll,OU=Finance,OU=Head Office", [k("PAYROLL")]),
        ("OU=Sales,OU=Head Office", [k("SALES")]),
        ("OU=Lyon,OU=Branches", [k("PRINTERS", 1)]),
        ("OU=Porto,OU=Branches", [(MISSING_GPO, 0), k("PRINTERS")]),
        ("OU=Kiosks", [k("KIOSK")]),
        ("OU=Servers", [k("MISMATCH")]),
        ("OU=Web,OU=Servers", [k("EMPTY")]),
        ("CN=Lyon,CN=Sites,CN=Configuration", [k("BROWSER")]),
    ]


BLOCKED = ["OU=Finance,OU=Head Office", "OU=Kiosks", "OU=Staging"]


def write_policies(policies, gpos, sids, dns, netbios):
    ctx = {"sids": sids, "dns": dns, "netbios": netbios}
    for gpo in gpos:
        folder = os.path.join(policies, gpo["guid"])
        # Provisioning's folders are upper-case; a side keeps the folder it has.
        sides = {}
        for side in ("Machine", "User"):
            present = [n for n in (os.listdir(folder) if os.path.isdir(folder) else []) if n.upper() == side.upper()]
            sides[side] = present[0] if present else side
            os.makedirs(os.path.join(folder, sides[side]), exist_ok=True)
        with open(os.path.join(folder, "GPT.INI"), "wb") as f:
            f.write(gpt_ini(gpo.get("gpt_version", gpo["version"])))
        for rel, data in gpo["files"](ctx).items():
            first, rest = rel.split("/", 1)
            path = os.path.join(folder, sides.get(first, first), *rest.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
