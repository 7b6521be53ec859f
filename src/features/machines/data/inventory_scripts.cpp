#include "features/machines/data/inventory_scripts.h"

namespace inventory_scripts {

// Kept byte for byte: the back end compares reports from every machine.
const QString kWindowsInventory = QStringLiteral(R"ps($os = Get-CimInstance Win32_OperatingSystem
$cpu = Get-CimInstance Win32_Processor | Select-Object -First 1
$load = (Get-CimInstance Win32_PerfFormattedData_PerfOS_Processor -Filter "Name='_Total'").PercentProcessorTime
"OS`t$($os.Caption)"
"CPU`t$($cpu.Name.Trim())"
"LOAD`t$load"
"MEM`t$($os.TotalVisibleMemorySize),$($os.FreePhysicalMemory)"
"BOOT`t$($os.LastBootUpTime.ToString('yyyy-MM-ddTHH:mm:ss'))"
Get-CimInstance Win32_LogicalDisk -Filter "DriveType=3" | ForEach-Object { "DISK`t$($_.Caption)|$($_.Size)|$($_.FreeSpace)" }
)ps");

const QString kWindowsInstalledApps = QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
$paths = @(
  'HKLM:\Software\Microsoft\Windows\CurrentVersion\Uninstall\*',
  'HKLM:\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\*',
  'HKCU:\Software\Microsoft\Windows\CurrentVersion\Uninstall\*'
)
Get-ItemProperty $paths 2>$null |
  Where-Object { $_.DisplayName -and $_.DisplayName.Trim() -ne '' } |
  Select-Object -ExpandProperty DisplayName |
  Sort-Object -Unique
)ps");

// LOAD is the busy share of two /proc/stat samples a second apart (the
// counters since boot say nothing about now). Disks are the mounted block
// devices; BOOT is local time, as the Windows script writes it.
const QString kLinuxInventory = QStringLiteral(R"sh(tab=$(printf '\t')
os=$(. /etc/os-release 2>/dev/null; printf '%s' "${PRETTY_NAME:-$NAME}")
printf 'OS%s%s\n' "$tab" "$os"
cpu=$(grep -m1 '^model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^[[:space:]]*//;s/[[:space:]]*$//')
printf 'CPU%s%s\n' "$tab" "$cpu"
s1=$(head -n1 /proc/stat)
sleep 1
s2=$(head -n1 /proc/stat)
load=$(printf '%s\n%s\n' "$s1" "$s2" | awk '{ idle = $5 + $6; total = 0; for (i = 2; i <= NF; i++) total += $i; t[NR] = total; d[NR] = idle } END { dt = t[2] - t[1]; if (dt > 0) printf "%.1f", 100 * (dt - (d[2] - d[1])) / dt }')
printf 'LOAD%s%s\n' "$tab" "$load"
mem=$(awk '/^MemTotal:/ { t = $2 } /^MemAvailable:/ { f = $2 } END { printf "%s,%s", t, f }' /proc/meminfo)
printf 'MEM%s%s\n' "$tab" "$mem"
btime=$(awk '/^btime/ { print $2 }' /proc/stat)
printf 'BOOT%s%s\n' "$tab" "$(date -d "@$btime" +%Y-%m-%dT%H:%M:%S)"
df -P -k 2>/dev/null | awk -v tab="$tab" 'NR > 1 && $1 ~ /^\/dev\// { printf "DISK%s%s|%.0f|%.0f\n", tab, $6, $2 * 1024, $4 * 1024 }'
)sh");

const QString kLinuxInstalledApps = QStringLiteral(R"sh(dpkg-query -W -f '${binary:Package}\n' 2>/dev/null | sort -u
)sh");

}  // namespace inventory_scripts
