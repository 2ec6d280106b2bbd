// The error of a service call that the service refused.
import type { ServiceReply } from './types';

/** A failure the service reported; `errorCode` when its answer had one. */
export class ServiceError extends Error {
  readonly errorCode?: string;
  constructor(message: string, errorCode?: string) {
    super(message);
    this.name = 'ServiceError';
    this.errorCode = errorCode;
  }
}

export function replyError(reply: ServiceReply, fallbackText: string): ServiceError {
  const message = typeof reply.message === 'string' && reply.message !== '' ? reply.message : fallbackText;
  return new ServiceError(message, typeof reply.errorCode === 'string' ? reply.errorCode : undefined);
}
