# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# The benchmark's peer: what a sysop's mawk script makes of the log, the same bulletin bytes as
# parmoden's (unquoted values; the old end marker the first Ctrl-Z). mawk -f bulletin.awk
function put(s) { out = out s; col += length(s) }
function pad(n) { if (col > n - 1) { out = out "\r\n"; col = 0 } put(substr(sp, 1, n - 1 - col)) }
BEGIN { RS = "\r\n"; while ((getline v < "PARMODEN.CFG") > 0) c[++n] = v
  RS = "\032"; head = ""; getline head < c[2]; close(c[2]); printf "%s", head > c[2]
  RS = "\r\n?"; ORS = "\r\n"; FS = "\n"; ARGV[1] = c[1]; ARGC = 2; sp = sprintf("%256s", "")
  stars = substr(sp, 1, 75); gsub(/ /, "*", stars) }
{ if (substr($0, 1, 1) == " ") sub(/^ +/, ""); k = substr($0, 1, 11)
  if (substr($0, 1, 1) == "*") l = "@X07@X0" c[3] stars
  else if (k == "Quillex Sta") l = "@X0" c[4] "Quillex @X0" c[5] "Started at @X0" c[6] substr($0, 20, 8) " @X0" c[5] " on @X0" c[6] substr($0, 32, 8) "@X0" c[5] "."
  else if (k == "Quillex End") l = "@X0" c[4] "Quillex @X0" c[5] "Ended at @X0" c[6] substr($0, 18, 8) " @X0" c[5] "on @X0" c[6] substr($0, 30, 8) "@X0" c[5] "."
  else if (k == "Toss/Scan S") l = "@X0F    @X0" c[7] "Toss/Scan Summary:"
  else if (k == "Conference ") l = "@X0F    @X0" c[8] "Conference                                @X0" c[9] "Imported  @X0" c[11] "Exported  @X0" c[13] "Dupes"
  else { out = "@X0F"; col = 4; pad(9); put("@X0" c[15] substr($0, 1, 40)); pad(55); put("@X0" c[10] substr($0, 43, 8))
    pad(69); put("@X0" c[12] substr($0, 53, 8)); pad(83); put("@X0" c[14] substr($0, 63, 8)); l = out }
  print l > c[2] }
