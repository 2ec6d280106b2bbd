import { beforeEach, describe, expect, test, vi } from 'vitest';
import { installFakeHost, refusal, success, type Answer } from '../test/fakeHost';
import { CertificateKind } from './types';
import {
  createNewCertificate,
  CreationError,
  type BrevaneCertificateRequest,
  type KorvoCertificateRequest,
} from './certificateCreation';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

const located = (tag: string, ca = '') =>
  success({ caCertificatelocation: ca, certificateLocation: `/c/${tag}.p12`, pwdLocation: `/c/${tag}.pwd` });

const base = {
  profileName: 'p',
  authorName: 'Dev',
  organization: 'O',
  department: 'D',
  state: 'S',
  city: 'C',
  country: 'K',
  pswd: 'Abcd1234',
  confirmPswd: 'Abcd1234',
  authorKeyFilePath: '/k/author.p12',
  authorKeyPass: 'ak',
  distributorKeyFilePath: '/k/dist.p12',
  distributorKeyPass: 'dk',
};
const korvo: KorvoCertificateRequest = { ...base, version: 'latest', distributorType: 'public', certificateType: 'korvo' };
const brevane: BrevaneCertificateRequest = {
  ...base,
  privilegeLevel: 'partner',
  distributorPswd: 'Dist1234',
  duidList: ['B', 'A'],
  certificateType: 'brevane',
};

describe('command sequences', () => {
  test.each<[string, CertificateKind, KorvoCertificateRequest | BrevaneCertificateRequest, boolean, boolean, Record<string, Answer>, [string, Record<string, unknown>][]]>([
    [
      'Korvo, both new',
      CertificateKind.Korvo, korvo, false, false,
      { select_korvo_distributor: () => located('dist', '/ca/d.cer'), generate_korvo_cert: () => located('auth', '/ca/a.cer'), add_profile: () => success() },
      [
        ['select_korvo_distributor', { profileName: 'p', distributorVersion: 'latest', distributorType: 'public' }],
        ['generate_korvo_cert', { profileName: 'p', authorName: 'Dev', organization: 'O', department: 'D', state: 'S', city: 'C', country: 'K', password: 'Abcd1234', version: 'latest', distributorType: 'public' }],
        ['add_profile', { profileName: 'p', caCertLocations: ['/ca/a.cer', '/ca/d.cer'], certLocations: ['/c/auth.p12', '/c/dist.p12'], pwdLocations: ['/c/auth.pwd', '/c/dist.pwd'] }],
      ],
    ],
    [
      'Korvo, both imported',
      CertificateKind.Korvo, korvo, true, true,
      { import_certificate: (a) => located(String(a.password), '/ca/dev.cer'), add_profile: () => success() },
      [
        ['import_certificate', { profileName: 'p', certLocation: '/k/dist.p12', password: 'dk', korvoCa: true }],
        ['import_certificate', { profileName: 'p', certLocation: '/k/author.p12', password: 'ak', korvoCa: true }],
        ['add_profile', { profileName: 'p', caCertLocations: ['/ca/dev.cer', '/ca/dev.cer'], certLocations: ['/c/ak.p12', '/c/dk.p12'], pwdLocations: ['/c/ak.pwd', '/c/dk.pwd'] }],
      ],
    ],
    [
      'Brevane, both new',
      CertificateKind.Brevane, brevane, false, false,
      { generate_brevane_cert: (a) => located(String(a.certificateType)), add_profile: () => success() },
      [
        ['generate_brevane_cert', { profileName: 'p', authorName: 'Dev', organization: 'O', department: 'D', state: 'S', city: 'C', country: 'K', password: 'Abcd1234', privilege: 'partner', certificateType: 'author' }],
        ['generate_brevane_cert', { profileName: 'p', authorName: 'Dev', privilege: 'partner', duidList: ['B', 'A'], password: 'Dist1234', certificateType: 'distributor' }],
        ['add_profile', { profileName: 'p', caCertLocations: [], certLocations: ['/c/author.p12', '/c/distributor.p12'], pwdLocations: ['/c/author.pwd', '/c/distributor.pwd'] }],
      ],
    ],
    [
      'Brevane, author imported',
      CertificateKind.Brevane, brevane, true, false,
      { import_certificate: () => located('imp'), generate_brevane_cert: () => located('gen'), add_profile: () => success() },
      [
        ['import_certificate', { profileName: 'p', certLocation: '/k/author.p12', password: 'ak', korvoCa: false }],
        ['generate_brevane_cert', { profileName: 'p', authorName: 'Dev', privilege: 'partner', duidList: ['B', 'A'], password: 'Dist1234', certificateType: 'distributor' }],
        ['add_profile', { profileName: 'p', caCertLocations: [], certLocations: ['/c/imp.p12', '/c/gen.p12'], pwdLocations: ['/c/imp.pwd', '/c/gen.pwd'] }],
      ],
    ],
  ])('%s', async (_, kind, request, authorImported, distributorImported, answers, expected) => {
    const fake = installFakeHost(answers);
    await createNewCertificate(kind, request, authorImported, distributorImported);
    expect(fake.calls.map((c) => [c.command, c.args])).toEqual(expected);
  });
});

describe('a step counts only on "success" with its locations', () => {
  test.each<[string, Answer, string, boolean]>([
    ['refusal with a message', () => refusal('Distributor 2.0 is not available'), 'Distributor 2.0 is not available', true],
    ['refusal with an empty message', () => refusal(''), 'Failed to select Korvo distributor', false],
    ['refused command', () => Promise.reject('Failed to select Korvo distributor: connection refused'), 'Failed to select Korvo distributor', false],
    ['no status at all', () => ({ certificateLocation: '/x', pwdLocation: '/y' }), 'Failed to select Korvo distributor', false],
    ['an unknown status', () => ({ status: 'pending', message: 'queued' }), 'queued', true],
    ['success without its locations', () => success({ caCertificatelocation: '/ca' }), 'Failed to select Korvo distributor: the service did not say where it stored the certificate', true],
    ['success without the password file', () => success({ certificateLocation: '/x' }), 'Failed to select Korvo distributor: the service did not say where it stored the certificate', true],
  ])('%s', async (_, answer, message, fromService) => {
    const fake = installFakeHost({ select_korvo_distributor: answer, generate_korvo_cert: () => located('a'), add_profile: () => success() });
    const failure = await createNewCertificate(CertificateKind.Korvo, korvo, false, false).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(CreationError);
    expect((failure as CreationError).message).toBe(message);
    expect((failure as CreationError).fromService).toBe(fromService);
    expect(fake.calls.map((c) => c.command)).toEqual(['select_korvo_distributor']);
  });

  test('a refused add_profile fails the creation with the service message', async () => {
    installFakeHost({ generate_brevane_cert: () => located('x'), add_profile: () => refusal('A profile named p already exists') });
    await expect(createNewCertificate(CertificateKind.Brevane, brevane, false, false)).rejects.toThrow(
      'A profile named p already exists',
    );
  });

  test('no console record carries a password', async () => {
    installFakeHost({ select_korvo_distributor: () => located('d'), generate_korvo_cert: () => located('a'), add_profile: () => success() });
    await createNewCertificate(CertificateKind.Korvo, korvo, false, false);
    const logged = JSON.stringify(vi.mocked(console.log).mock.calls);
    for (const secret of ['Abcd1234', '"ak"', '"dk"']) expect(logged).not.toContain(secret);
  });
});
