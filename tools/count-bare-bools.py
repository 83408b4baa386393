#!/usr/bin/env python3
"""Counts the bare-bool results left in src/ headers.

A declaration counts when it returns plain `bool` without [[nodiscard]],
is not a predicate (its name asks a question: is..., has..., can...) and is
not a const member (an accessor or a query), and is not named in QUERIES or
POLICY below. What it counts are the success results a caller may drop
without the compiler saying so. -v lists them; --listed shows what the two
lists set aside, so a stale entry is seen.
"""
import glob
import os
import re
import sys

DECLARATION = re.compile(
    r'^\s*(?:virtual\s+|static\s+|inline\s+|constexpr\s+|friend\s+|explicit\s+)*bool\s+([A-Za-z_][\w:]*)\s*\(')
PREDICATE = re.compile(
    r'^(is|has|can|should|was|were|are|needs?|contains|matches|looks|equals|operator|allows|uses|wants|supports|'
    r'exists|in[A-Z]|fits|get|empty|valid|same|enabled|any|all|known|less)')

# Each entry: name -> (the headers that declare it, why it is no success
# flag); a new function of the same name in another header still counts.

# Questions whose names the rule above does not read as questions. Each
# answers yes or no about its arguments or its object and changes nothing a
# caller could miss by not looking; dropping one is pointless, never a lost
# failure.
QUERIES = {
    'adminRestartWorthOffering': (('AdminRefusal.h',), 'whether to offer a restart with admin rights'),
    'rangeFits': (('DataView.h',), 'whether offset+length lies inside a size'),
    'outputFolderGone': (('FoundFileHandler.h',), 'whether the output folder has disappeared'),
    'removeGroup': (('Group.h',), 'answers "was there one"; removing a missing group is fine'),
    'removeValue': (('Group.h',), 'answers "was there one"; removing a missing value is fine'),
    'mayBegin': (('ContentRecognizerAdvancedAudioCoding.h', 'ContentRecognizerMPEG3.h'),
                 'whether a frame may start at these bytes'),
    'refusesConstantRun': (('ContentRecognizerAdvancedAudioCoding.h', 'ContentRecognizerMPEG3.h'),
                           'whether a run of one byte value ends the stream'),
    'markerFollows': (('SegmentSOS.h',), 'whether a JPEG marker comes next in the bit stream'),
    'acceptsHeaderAt': (('AACParser.h', 'MP3Parser.h'), 'whether a frame header is at the offset (fills it)'),
    'sentinelAt': (('DWGParser.h',), 'whether a DWG sentinel is at the offset'),
    'identifierIs': (('JPEGParser.h',), 'whether the APP segment identifier is the text'),
    'succeeded': (('ParseResult.h',), 'reads a ParseResult'),
    'failed': (('ParseResult.h',), 'reads a ParseResult'),
    'recordWanted': (('LogDispatcher.h',), 'whether a log level is written'),
    'blocks': (('LogSinkLock.h',), 'whether the sink lock keeps this record out'),
    'active': (('LogSinkLock.h',), 'whether the sink lock is held'),
    'openerEndWorthTelling': (('OpenWithSystem.h',), 'whether a failed open is worth a message'),
    'localTargetMissing': (('OpenWithSystem.h',), 'whether the file to open has gone'),
    'includeDevice': (('DeviceLists.h',), 'whether a device is listed'),
    'destinationOnSource': (('SourceBackedDestination.h',), 'whether the destination lies on the scanned source'),
    'overlaps': (('MergeLedger.h',), 'whether runs touch an extent set'),
    'holds': (('MergeLedger.h',), 'whether an extent set holds an offset'),
}

# Virtual answers a subclass gives its framework: a decision or a fact, not a
# success flag, read by the one caller that asked.
POLICY = {
    'singleInstanceAllowed': (('Controller.h',), 'an OEM build may allow a second instance'),
    'splashAllowed': (('GUIController.h',), 'an OEM build may hide the splash'),
    'readsAsZeros': (('BlockReader.h', 'RandomAccessStreamBlockReader.h', 'RescueBlockReader.h', 'SubsetBlockReader.h',
                      'ScanRangeReader.h'), 'a reader tells whether a range is known zeros'),
    'leaveToRecognizers': (('ReassemblyHook.h', 'DefragManager.h'),
                           'a reassembly hook leaves a position to the recognizers'),
    'askRetryOutOfSpace': (('SaveEventHandler.h',), 'the user\'s answer: retry after freeing space'),
    'askRetryAccessDenied': (('SaveEventHandler.h',), 'the user\'s answer: retry after a refused write'),
    'doRecognize': (('ContentRecognizer.h', 'ContentRecognizerGraphicsInterchangeFormat.h',
                     'ContentRecognizerKorgSong.h'),
                    'a recognizer\'s verdict: these bytes are its format'),
}


def declarations(root, listed=False):
    for path in sorted(glob.glob(os.path.join(root, 'src', '**', '*.h'), recursive=True)):
        with open(path, errors='replace') as f:
            lines = f.readlines()
        for i, line in enumerate(lines):
            match = DECLARATION.match(line)
            if not match or 'nodiscard' in line or (i > 0 and lines[i - 1].strip().endswith('[[nodiscard]]')):
                continue
            name = match.group(1).split('::')[-1]
            if PREDICATE.match(name):
                continue
            entry = QUERIES.get(name) or POLICY.get(name)
            if (entry is not None and os.path.basename(path) in entry[0]) != listed:
                continue
            # The declaration up to its body or end: a const member is a query.
            text = ''.join(lines[i:i + 4])
            head = re.split(r'[{;]', text, maxsplit=1)[0]
            if re.search(r'\)\s*const\b', head):
                continue
            yield os.path.relpath(path, root), i + 1, line.strip()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = list(declarations(root, listed='--listed' in sys.argv))
    if '-v' in sys.argv:
        for path, line, text in found:
            print(f'{path}:{line}: {text}')
    print(len(found))


if __name__ == '__main__':
    main()
