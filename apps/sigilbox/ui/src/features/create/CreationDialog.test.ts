import { expect, test } from 'vitest';
import { CertificateKind } from '../../lib/types';
import { BREVANE_FAILURE_TEXT, CREATION_FAILED_TEXT, failureLines } from './CreationDialog';

const fromService = { message: 'A profile named p already exists', fromService: true };
const ofThePage = { message: 'Failed to generate Brevane certificate', fromService: false };

test.each([
  ['Korvo, the service said why', CertificateKind.Korvo, fromService, [CREATION_FAILED_TEXT, fromService.message]],
  ['Korvo, the command was refused', CertificateKind.Korvo, ofThePage, [CREATION_FAILED_TEXT, ofThePage.message]],
  ['Korvo, no reason known', CertificateKind.Korvo, undefined, [CREATION_FAILED_TEXT]],
  ['Brevane, the service said why', CertificateKind.Brevane, fromService, [CREATION_FAILED_TEXT, fromService.message]],
  ['Brevane, no answer from the service', CertificateKind.Brevane, ofThePage, [BREVANE_FAILURE_TEXT]],
  ['Brevane, no reason known', CertificateKind.Brevane, undefined, [BREVANE_FAILURE_TEXT]],
])('%s', (_, kind, failure, lines) => expect(failureLines(kind, failure)).toEqual(lines));
