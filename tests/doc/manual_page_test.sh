#!/bin/sh
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Formats the manual page as man(1) would and fails on any warning, however small.
page=$1
warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1) || { echo "$warnings"; exit 1; }
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
