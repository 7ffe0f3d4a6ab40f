#!/usr/bin/env python3
"""Sums up a ctest run from its JUnit report (ctest --output-junit FILE).

Prints every test that failed or did not run, with what it said about why,
then one line: "tests: N passed, N failed, N skipped". Exits 0 only when at
least one test ran and every test passed: a skipped test (one that said it
cannot run here, one ctest did not start, a disabled one) fails the run.

Usage: test-summary.py REPORT.xml
"""
import re
import sys
import xml.etree.ElementTree as ElementTree


def reason_not_run(case):
    """What a test that did not run said about why, in a few lines."""
    out = case.findtext('system-out') or ''
    lines = out.splitlines()
    said = []
    for i, line in enumerate(lines):
        # GoogleTest: "file:line: Skipped" (or "Failure"), then the message up
        # to a blank line.
        if re.search(r':\d+: Skipped$', line):
            for follow in lines[i + 1:]:
                if not follow.strip() or follow.startswith('['):
                    break
                said.append(follow.strip())
        # node --test (TAP): "ok 3 - name # SKIP why".
        match = re.search(r'^\s*ok \d+ - (.*) # SKIP\b ?(.*)$', line)
        if match:
            said.append(f'{match.group(1)}: {match.group(2) or "skipped"}')
        # A test registered in place of one whose programs are missing.
        if line.startswith('cannot run here: '):
            said.append(line[len('cannot run here: '):])
    if not said:
        skipped = case.find('skipped')
        said.append(skipped.get('message') if skipped is not None and skipped.get('message') else
                    (out.strip().splitlines() or ['not run'])[-1])
    return '; '.join(dict.fromkeys(said))


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        cases = ElementTree.parse(sys.argv[1]).getroot().iter('testcase')
    except (OSError, ElementTree.ParseError) as error:
        print(f'tests: no report from ctest ({error})')
        return 1
    passed, failed, skipped = [], [], []
    for case in cases:
        status = case.get('status')
        if status == 'run':
            passed.append(case)
        elif status == 'fail':
            failed.append(case)
        else:  # notrun (skipped, not found, a failed fixture) or disabled
            skipped.append(case)
    for case in failed:
        # A test that could not run here says what is missing.
        missing = re.search(r'cannot run here: (.*)', case.findtext('system-out') or '')
        print(f'failed: {case.get("name")}' + (f': cannot run here: {missing.group(1)}' if missing else ''))
    for case in skipped:
        print(f'not run: {case.get("name")}: {reason_not_run(case)}')
    if not (passed or failed or skipped):
        print('tests: no test ran')
        return 1
    print(f'tests: {len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped')
    return 0 if passed and not failed and not skipped else 1


if __name__ == '__main__':
    sys.exit(main())
