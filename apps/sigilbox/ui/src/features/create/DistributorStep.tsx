import { useStore } from '@nanostores/react';
import { useEffect } from 'react';
import { CertificateKind } from '../../lib/types';
import {
  certificateKindStore,
  distributorKeyFileErrorStore,
  distributorKeyFileStore,
  distributorKeyPasswordStore,
  distributorPasswordConfirmErrorStore,
  distributorPasswordConfirmStore,
  distributorPasswordErrorStore,
  distributorPasswordStore,
  korvoVersionStore,
  privilegeLevelStore,
  refreshDuidList,
  sameDistributorPasswordStore,
} from './createCertificateStore';
import { DuidSection } from './DuidSection';
import { FormTextField } from './form/FormTextField';
import { KeyFileImportSection } from './form/KeyFileImportSection';
import { KeySourceTabs } from './form/KeySourceTabs';
import { OptionSelect } from './form/OptionSelect';
import { FieldRow } from './form/FieldRow';
import { fieldErrorLines, InputError, KORVO_VERSIONS, PRIVILEGE_LEVELS } from './validators';

function NewDistributorKeyForm({
  selectedDuidOption,
  setSelectedDuidOption,
}: {
  selectedDuidOption: 1 | 2;
  setSelectedDuidOption: (o: 1 | 2) => void;
}) {
  const kind = useStore(certificateKindStore);
  const privilege = useStore(privilegeLevelStore);
  const version = useStore(korvoVersionStore);
  const same = useStore(sameDistributorPasswordStore);
  const password = useStore(distributorPasswordStore);
  const passwordError = useStore(distributorPasswordErrorStore);
  const confirm = useStore(distributorPasswordConfirmStore);
  const confirmError = useStore(distributorPasswordConfirmErrorStore);
  const brevane = kind === CertificateKind.Brevane;

  // Each time the form is shown: a Brevane distributor has no "platform" level and starts from its device list.
  useEffect(() => {
    if (certificateKindStore.get() === CertificateKind.Brevane) {
      void refreshDuidList();
      if (privilegeLevelStore.get() === 'platform') privilegeLevelStore.set('public');
    }
  }, []);

  // A platform distributor exists only in the latest version.
  useEffect(() => {
    if (privilege === 'platform' && version === 'legacy') korvoVersionStore.set('latest');
  }, [privilege, version]);

  const levels = brevane ? PRIVILEGE_LEVELS.filter((l) => l.value !== 'platform') : PRIVILEGE_LEVELS;
  const versions = privilege === 'platform' ? KORVO_VERSIONS.filter((v) => v.value === 'latest') : KORVO_VERSIONS;

  return (
    <div className="flex flex-col gap-3">
      <span className="text-[13px] font-bold text-[#DFE1E5]">Distributor details</span>
      <div className="grid grid-cols-[100px_1fr] items-start gap-x-2 gap-y-3">
        <FieldRow label="Privilege Level">
          <OptionSelect label="Privilege Level" itemList={levels} value={privilege} onValueChange={(v) => privilegeLevelStore.set(v)} />
        </FieldRow>
        {!brevane && (
          <>
            <FieldRow label="Version">
              <OptionSelect label="Version" itemList={versions} value={version} onValueChange={(v) => korvoVersionStore.set(v)} />
            </FieldRow>
          </>
        )}
        {brevane && (
          <>
            <FieldRow label="Password">
              <FormTextField
                label="Distributor password"
                placeholder="Enter distributor password"
                pw
                value={password}
                errorType={same ? InputError.NoError : passwordError}
                {...fieldErrorLines('password')}
                disabled={same}
                viewDisabled={same}
                onInputChange={(t) => distributorPasswordStore.set(t)}
              />
            </FieldRow>
            <FieldRow label="Confirm PW">
              <FormTextField
                label="Confirm distributor password"
                placeholder="Confirm distributor password"
                pw
                value={confirm}
                errorType={same ? InputError.NoError : confirmError}
                {...fieldErrorLines('confirmation')}
                disabled={same}
                viewDisabled={same}
                onInputChange={(t) => distributorPasswordConfirmStore.set(t)}
              />
            </FieldRow>
          </>
        )}
      </div>
      {brevane && (
        <>
          <div className="h-px bg-[#DFE1E5]/15" />
          <DuidSection selectedOption={selectedDuidOption} setSelectedOption={setSelectedDuidOption} />
        </>
      )}
    </div>
  );
}

export function DistributorStep({
  selectedTab,
  setSelectedTab,
  selectedDuidOption,
  setSelectedDuidOption,
}: {
  selectedTab: 1 | 2;
  setSelectedTab: (t: 1 | 2) => void;
  selectedDuidOption: 1 | 2;
  setSelectedDuidOption: (o: 1 | 2) => void;
}) {
  const keyFile = useStore(distributorKeyFileStore);
  const keyPass = useStore(distributorKeyPasswordStore);
  const keyCheck = useStore(distributorKeyFileErrorStore);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 py-4">
      <KeySourceTabs
        title="Distributor Key"
        tab1Title="Create a new distributor key file"
        tab2Title="Import an existing distributor key file"
        selectedTab={selectedTab}
        setSelectedTab={setSelectedTab}
      />
      <div className="h-px shrink-0 bg-[#DFE1E5]/15" />
      {selectedTab === 1 ? (
        <NewDistributorKeyForm selectedDuidOption={selectedDuidOption} setSelectedDuidOption={setSelectedDuidOption} />
      ) : (
        <KeyFileImportSection
          certType="distributor"
          keyFileLocation={keyFile}
          keyFilePass={keyPass}
          keyFilePassError={keyCheck}
          setKeyFileLocation={(p) => distributorKeyFileStore.set(p)}
          setKeyFilePass={(p) => distributorKeyPasswordStore.set(p)}
        />
      )}
    </div>
  );
}
