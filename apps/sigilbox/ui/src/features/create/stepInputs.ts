// The form's state as the step rules read it.
import { computed } from 'nanostores';
import { CertificateKind } from '../../lib/types';
import {
  authorKeyFileErrorStore,
  authorKeyFileStore,
  authorNameErrorStore,
  authorPasswordConfirmErrorStore,
  authorPasswordErrorStore,
  certificateKindStore,
  distributorKeyFileErrorStore,
  distributorKeyFileStore,
  distributorPasswordConfirmErrorStore,
  distributorPasswordErrorStore,
  hasSelectedDuidStore,
  profileNameErrorStore,
  authorTabStore,
  distributorTabStore,
  duidListFileDuidsStore,
} from './createCertificateStore';
import { InputError, type StepInputs } from './validators';

const ok = (e: InputError | undefined) => e === InputError.NoError;

export const stepInputsStore = computed(
  [
    certificateKindStore,
    authorTabStore,
    distributorTabStore,
    profileNameErrorStore,
    authorKeyFileStore,
    authorKeyFileErrorStore,
    authorNameErrorStore,
    authorPasswordErrorStore,
    authorPasswordConfirmErrorStore,
    distributorKeyFileStore,
    distributorKeyFileErrorStore,
    distributorPasswordErrorStore,
    distributorPasswordConfirmErrorStore,
    duidListFileDuidsStore,
    hasSelectedDuidStore,
  ],
  (
    kind,
    authorTab,
    distributorTab,
    profileNameError,
    authorKeyFile,
    authorKeyCheck,
    authorNameError,
    authorPasswordError,
    authorConfirmError,
    distributorKeyFile,
    distributorKeyCheck,
    distributorPasswordError,
    distributorConfirmError,
    duidListFileDuids,
    hasSelectedDuid,
  ): Omit<StepInputs, 'step' | 'duidOption'> => ({
    authorTab,
    distributorTab,
    kindChosen: kind !== undefined,
    isBrevane: kind === CertificateKind.Brevane,
    profileNameOk: ok(profileNameError),
    authorKeyFileChosen: authorKeyFile !== undefined,
    authorKeyFileOk: ok(authorKeyCheck?.error),
    authorNameOk: ok(authorNameError),
    authorPasswordOk: ok(authorPasswordError),
    authorConfirmOk: ok(authorConfirmError),
    distributorKeyFileChosen: distributorKeyFile !== undefined,
    distributorKeyFileOk: ok(distributorKeyCheck?.error),
    distributorPasswordOk: ok(distributorPasswordError),
    distributorConfirmOk: ok(distributorConfirmError),
    duidListFileUsable: duidListFileDuids !== undefined,
    hasSelectedDuid,
  }),
);

