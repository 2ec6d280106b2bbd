import { expect, test } from 'vitest';
import { ServiceError } from './serviceError';
import { keyFileFailure } from './passwordErrors';

test.each([
  ['wrong password code', new ServiceError('could not open', 'wrongPassword'), { kind: 'password' }],
  ['message about the password', new ServiceError('The password of the key store is not correct'), { kind: 'password' }],
  ['unsupported file', new ServiceError('Not a PKCS #12 key store: /a.txt', 'unsupportedFormat'), { kind: 'other', message: 'Not a PKCS #12 key store: /a.txt' }],
  ['service down', new Error('Failed to add distribution key file'), { kind: 'other', message: 'Failed to add distribution key file' }],
  ['unknown profile', new ServiceError('Profile not found: x'), { kind: 'other', message: 'Profile not found: x' }],
])('%s', (_, error, shown) => expect(keyFileFailure(error)).toEqual(shown));
