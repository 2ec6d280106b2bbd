// Failures from the native side arrive as plain texts; thrown errors carry a message.

/** The text of a failure: the failure itself when it is a text, else its message; null when it has none. */
export function failureText(failure: unknown): string | null {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return null;
}
