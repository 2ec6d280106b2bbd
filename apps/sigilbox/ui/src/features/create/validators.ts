// The wizard's field checks and their texts. Pure: they never throw.

export const InputError = {
  NoError: 0,
  UndefinedValue: 1,
  EmptyString: 2,
  ReservedWordUsed: 3,
  NameAlreadyExists: 4,
  PasswordTooShort: 5,
  PasswordMissingCharacter: 6,
  PasswordMismatch: 7,
  /** The service refused a key file for another reason than its password; its message says why. */
  ImportFailed: 8,
  /** A profile name with a path separator or a control character. */
  UnsafeName: 9,
  /** The existing profiles could not be loaded, so no name can be checked against them. */
  ProfileListUnavailable: 10,
  /** A profile name with a character that file names cannot hold (: * ? " < > |). */
  UnsafeCharacter: 11,
  /** A profile name that ends with a dot or a blank. */
  UnsafeEnding: 12,
  /** A profile name that is a device name, alone or with an extension. */
  DeviceName: 13,
} as const;
export type InputError = (typeof InputError)[keyof typeof InputError];

export type Field = 'profileName' | 'authorName' | 'password' | 'confirmation' | 'keyFilePassword';

const MESSAGES: Record<Field, Partial<Record<InputError, string>>> = {
  profileName: {
    [InputError.ReservedWordUsed]: 'Reserved words are not allowed',
    [InputError.NameAlreadyExists]: 'Profile name already exists. Please try with another profile name',
    [InputError.UnsafeName]: 'Profile name must not contain path separators or control characters',
    [InputError.UnsafeCharacter]: 'Profile name must not contain any of the characters : * ? " < > |',
    [InputError.UnsafeEnding]: 'Profile name must not end with a dot or a space',
    [InputError.DeviceName]:
      'Profile name must not be a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), with or without an extension',
    [InputError.ProfileListUnavailable]:
      'The existing profiles could not be loaded, so the name cannot be checked. Please make sure the server is running and reopen this window',
  },
  authorName: { [InputError.ReservedWordUsed]: 'Author name contains invalid characters' },
  password: {
    [InputError.PasswordTooShort]: 'Password must be at least 8 characters',
    [InputError.PasswordMissingCharacter]: 'Must include lowercase letters, uppercase letters, and numbers',
  },
  confirmation: {
    [InputError.EmptyString]: 'Password confirmation is required',
    [InputError.PasswordMismatch]: 'Password do not match',
  },
  keyFilePassword: {
    [InputError.PasswordMismatch]: 'The password is incorrect. Please check your password and try again.',
  },
};

/** The line shown under `field` for `error`, or undefined when it shows none. */
export function errorText(field: Field, error: InputError | undefined): string | undefined {
  return error === undefined ? undefined : MESSAGES[field][error];
}

/** How a `FormTextField` of `field` shows its error: a line for exactly the errors the field has a text for. */
export function fieldErrorLines(field: Field): {
  shouldShowErrorState: (error: InputError) => boolean;
  errorText: (error: InputError) => string | undefined;
} {
  return {
    shouldShowErrorState: (error) => errorText(field, error) !== undefined,
    errorText: (error) => errorText(field, error),
  };
}

export const RESERVED_NAMES = ['korvo', 'brevane'] as const;

export const PRIVILEGE_LEVELS = [
  { label: 'Public (Default)', value: 'public' },
  { label: 'Partner', value: 'partner' },
  { label: 'Platform', value: 'platform' },
] as const;

export const KORVO_VERSIONS = [
  { label: 'Latest (Default)', value: 'latest' },
  { label: 'Legacy', value: 'legacy' },
] as const;

/** The DUID section's options: 1 a DUID list file, 2 individual entries, with their radio values. */
export const DUID_OPTIONS = { 1: 'duid-list', 2: 'duid-individual' } as const;

/** Trims white space at both ends and folds every run of two or more white-space characters into one blank. */
export function normalizeProfileName(text: string): string {
  return text.trim().replace(/\s{2,}/g, ' ');
}

// The service makes a folder of the name. Separators and control characters would
// change which folder; the characters, endings and device names that the file
// systems of its platforms refuse would make none ("." and ".." end with a dot).
// Each refusal has its own line, so the user learns what to change.
const UNSAFE_NAME_RULES: [RegExp, InputError][] = [
  [/[/\\\u0000-\u001f\u007f-\u009f]/, InputError.UnsafeName],
  [/[:*?"<>|]/, InputError.UnsafeCharacter],
  // A device name, alone or followed by an extension ("nul.p12").
  [/^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\..*)?$/i, InputError.DeviceName],
  [/[. ]$/, InputError.UnsafeEnding],
];

function unsafeNameError(name: string): InputError | undefined {
  return UNSAFE_NAME_RULES.find(([rule]) => rule.test(name))?.[1];
}

function firstChecks(name: string | undefined): InputError | undefined {
  if (name === undefined) return InputError.UndefinedValue;
  if (name === '') return InputError.EmptyString;
  if ((RESERVED_NAMES as readonly string[]).includes(name.toLowerCase())) return InputError.ReservedWordUsed;
  return undefined;
}

/** `listState`: whether the existing names are known; while they load no name passes, and none passes once their load failed. */
export function validateProfileName(
  name: string | undefined,
  existingNames: readonly string[],
  listState: 'loading' | 'loaded' | 'failed',
): InputError {
  const first = firstChecks(name);
  if (first !== undefined) return first;
  const n = name as string;
  const unsafe = unsafeNameError(n);
  if (unsafe !== undefined) return unsafe;
  if (listState === 'failed') return InputError.ProfileListUnavailable;
  if (listState === 'loading') return InputError.UndefinedValue;
  const lower = n.toLowerCase();
  if (existingNames.some((e) => e.toLowerCase() === lower)) return InputError.NameAlreadyExists;
  return InputError.NoError;
}

export function validateAuthorName(name: string | undefined): InputError {
  return firstChecks(name) ?? InputError.NoError;
}

export function validatePassword(password: string | undefined): InputError {
  if (password === undefined) return InputError.UndefinedValue;
  if (password.length < 8) return InputError.PasswordTooShort;
  if (!/[a-z]/.test(password) || !/[A-Z]/.test(password) || !/[0-9]/.test(password))
    return InputError.PasswordMissingCharacter;
  return InputError.NoError;
}

export function validatePasswordConfirmation(password: string | undefined, confirmation: string | undefined): InputError {
  if (confirmation === '') return InputError.EmptyString;
  return confirmation === password ? InputError.NoError : InputError.PasswordMismatch;
}

// ---- steps ----

export interface StepInputs {
  step: number;
  authorTab: 1 | 2;
  distributorTab: 1 | 2;
  duidOption: 1 | 2;
  kindChosen: boolean;
  isBrevane: boolean;
  profileNameOk: boolean;
  authorKeyFileChosen: boolean;
  authorKeyFileOk: boolean;
  authorNameOk: boolean;
  authorPasswordOk: boolean;
  authorConfirmOk: boolean;
  distributorKeyFileChosen: boolean;
  distributorKeyFileOk: boolean;
  distributorPasswordOk: boolean;
  distributorConfirmOk: boolean;
  /** A DUID list file is chosen, was read and holds DUIDs. */
  duidListFileUsable: boolean;
  hasSelectedDuid: boolean;
}

export function isStepComplete(s: StepInputs): boolean {
  switch (s.step) {
    case 1:
      return s.kindChosen && s.profileNameOk;
    case 2:
      return s.authorTab === 2
        ? s.authorKeyFileChosen && s.authorKeyFileOk
        : s.authorNameOk && s.authorPasswordOk && s.authorConfirmOk;
    case 3:
      if (s.distributorTab === 2) return s.distributorKeyFileChosen && s.distributorKeyFileOk;
      if (!s.isBrevane) return true;
      if (!(s.distributorPasswordOk && s.distributorConfirmOk)) return false;
      return s.duidOption === 1 ? s.duidListFileUsable : s.hasSelectedDuid;
    default:
      return false;
  }
}

// ---- DUIDs ----

/** The ticked entries in ticking order, without empty texts. */
export function tickedDuids(entries: readonly string[], ticked: readonly number[]): string[] {
  return ticked.map((i) => entries[i]).filter((d): d is string => d !== undefined && d !== '');
}

/** The entries followed by the service's list, every later repeat removed. */
export function mergeDuids(entries: readonly string[], fromService: readonly string[]): string[] {
  return [...new Set([...entries, ...fromService])];
}

/**
 * A refresh: the entries merged with the service's list, and the ticks moved with
 * their texts (in ticking order, one tick per text), so the same DUIDs stay ticked.
 */
export function refreshDuids(
  entries: readonly string[],
  ticked: readonly number[],
  fromService: readonly string[],
): { entries: string[]; ticked: number[] } {
  const merged = mergeDuids(entries, fromService);
  const moved = ticked
    .filter((i) => i >= 0 && i < entries.length)
    .map((i) => merged.indexOf(entries[i] as string));
  return { entries: merged, ticked: [...new Set(moved)] };
}

export const MAX_DUID_ENTRIES = 10;
